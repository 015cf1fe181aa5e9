// Every Korean text the host shows the pupil, in one place. The page shows most of them
// unchanged, and the tests compare them byte for byte, so a text is changed here or nowhere.
// The texts the page shows on its own too (kFolderNotFound, kNameTaken, kFileTooLarge,
// kLeaveWarning, kNoVirtualServerClient, kVirtualFileMissing) are the contract's
// (contract/bridge.json: texts) and come in through bridge_contract.h, in this namespace.
// A text ending in ": " is followed by describe_os_error() or by a path.
#pragma once

#include <string_view>

#include "bridge_contract.h"

namespace tolami::messages {

// The window and its dialogs.
inline constexpr std::string_view kProductName = "톨라미 스쿨 로컬 실행기";
inline constexpr std::string_view kFolderDialogTitle = "폴더 선택";
inline constexpr std::string_view kFolderDialogAccept = "선택";
inline constexpr std::string_view kSaveDialogTitle = "저장할 위치 선택";
inline constexpr std::string_view kSaveDialogAccept = "저장";
inline constexpr std::string_view kDialogCancel = "취소";
// The page's alert, confirm and prompt, and its leave warning (kLeaveWarning).
inline constexpr std::string_view kDialogConfirm = "확인";
inline constexpr std::string_view kLeaveStay = "머무르기";
inline constexpr std::string_view kLeaveGo = "나가기";

// Path rules, shared by every command that names a folder or a file.
inline constexpr std::string_view kOutsideProject = "프로젝트 폴더 밖의 파일은 사용할 수 없습니다.";
inline constexpr std::string_view kNotClassWebFile =
    "수업용 웹 파일만 만들거나 저장할 수 있습니다.";
inline constexpr std::string_view kFolderNameRefused = "이 이름으로는 폴더를 만들 수 없습니다.";

// The page's one-time project bundle addresses.
inline constexpr std::string_view kBundleRefused =
    "프로젝트 파일을 받을 수 없습니다. 폴더를 다시 열어 보세요.";
inline constexpr std::string_view kBundleTooLarge = "프로젝트가 너무 커서 한 번에 열 수 없습니다.";

// Listing and changing files.
inline constexpr std::string_view kFolderUnreadable = "폴더를 읽을 수 없습니다: ";
inline constexpr std::string_view kEntryUnreadable = "파일 정보를 읽을 수 없습니다: ";
inline constexpr std::string_view kFileUnreadable = "파일을 읽을 수 없습니다: ";
inline constexpr std::string_view kFolderNotCreated = "폴더를 만들 수 없습니다: ";
// A new project's folder (a starter, a ZIP opened as a project).
inline constexpr std::string_view kNewProjectNameRefused =
    "새 프로젝트 폴더의 이름으로 쓸 수 없습니다.";
inline constexpr std::string_view kFileNotSaved = "파일을 저장할 수 없습니다: ";
inline constexpr std::string_view kRenameSourceMissing = "이름을 바꿀 파일을 찾을 수 없습니다.";
inline constexpr std::string_view kFileNotRenamed = "파일 이름을 바꿀 수 없습니다: ";
inline constexpr std::string_view kDeleteTargetMissing = "삭제할 파일을 찾을 수 없습니다.";
inline constexpr std::string_view kFileNotDeleted = "파일을 삭제할 수 없습니다: ";
// Files the pupil brings into the project.
inline constexpr std::string_view kImportRefused =
    "파일을 받을 수 없습니다. 파일 가져오기를 다시 해 보세요.";

// The project server's life and the browser.
inline constexpr std::string_view kNoIndexHtml = "선택한 폴더 안에 index.html 파일이 없습니다.";
inline constexpr std::string_view kPortNotOpened = "로컬 서버 포트를 열 수 없습니다: ";
inline constexpr std::string_view kAddressUnreadable = "서버 주소를 읽을 수 없습니다: ";
inline constexpr std::string_view kServerSetupFailed = "서버 준비 중 문제가 생겼습니다: ";
inline constexpr std::string_view kServerNotStarted = "로컬 서버를 시작할 수 없습니다: ";
inline constexpr std::string_view kServerStoreBroken = "서버 상태를 확인할 수 없습니다.";
inline constexpr std::string_view kUnnamedFolder = "프로젝트 폴더";
inline constexpr std::string_view kOnlyOwnLocalhostUrls =
    "톨라미 스쿨이 연 localhost 주소만 열 수 있습니다.";
inline constexpr std::string_view kBrowserNotOpened = "브라우저를 열 수 없습니다: ";

// The project server's answers to the browser (plain-text bodies).
inline constexpr std::string_view kOnlyGet = "GET 요청만 사용할 수 있습니다.";
inline constexpr std::string_view kForeignHost = "localhost 주소로만 열 수 있습니다.";
inline constexpr std::string_view kOutsideServedFolder = "폴더 밖의 파일은 열 수 없습니다.";
inline constexpr std::string_view kNotServableFile = "수업용 웹 파일만 열 수 있습니다.";
inline constexpr std::string_view kServedFileMissing = "파일을 찾을 수 없습니다.";
inline constexpr std::string_view kServedFileUnreadable = "파일을 읽을 수 없습니다.";
inline constexpr std::string_view kRangeOutsideFile = "요청한 부분이 파일에 없습니다.";

}  // namespace tolami::messages
