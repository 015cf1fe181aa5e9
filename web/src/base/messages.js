// Every text the page shows a pupil (alerts, questions, badges, status lines), in one table.
// Texts with a part that varies are functions of that part.

// How Tab works in the code editor and how to leave it with the keyboard.
const editorTabKeys =
  '편집기 안에서 Tab 키는 들여쓰기를 합니다. 편집기에서 나가려면 Ctrl+M을 누른 다음 Tab 키를 누르세요.';

export const messages = {
  // ---- start-up and views ----
  leaveWarning: '수정된 코드가 아직 저장되지 않았습니다. 정말 나갈까요?',
  // A file dropped on the home view: no project is open to take it yet.
  dropOnHome:
    '파일을 가져오려면 먼저 [앱 안에서 프로젝트 열기]로 프로젝트 폴더를 연 다음, 파일을 끌어다 놓거나 [파일 가져오기]를 눌러 주세요.',
  sidebarOpen: '왼쪽 메뉴 접기',
  sidebarClosed: '왼쪽 메뉴 펴기',
  previewColumnOpen: '미리보기 접기',
  previewColumnClosed: '미리보기 펴기',
  editorShown: '에디터 숨기기',
  editorHidden: '에디터 보이기',

  // ---- the installed app (browser road) ----
  // The names and description the build writes into the web app manifest.
  appName: '톨라미 스쿨',
  appShortName: '톨라미',
  appDescription: '초등학생이 웹 프로젝트 폴더를 열어 고치고, 저장하고, 바로 실행해 보는 편집기',
  newVersionReady: '새 버전이 준비되었습니다. 다시 열면 적용됩니다.',

  // ---- opening a project ----
  unnamedFolder: '프로젝트 폴더',
  uploadedFolderNotice:
    '이 브라우저에서는 폴더에 바로 저장할 수 없어요. 고친 내용은 이 브라우저에 보관되니, 다 만들면 [ZIP 압축]으로 내려받으세요. 폴더에 바로 저장하려면 Chrome, Edge 또는 Whale에서 열어 주세요.',
  // An uploaded folder copied into the app's storage: saves change the copy.
  uploadedFolderKept:
    '고른 폴더를 앱 안에 복사해 보관했어요. [저장]하면 앱 안의 복사본이 바뀌고, 컴퓨터의 폴더는 그대로예요. 다 만들면 [ZIP 압축]으로 내려받으세요.',
  uploadedFolderEmpty: '고른 폴더에 파일이 없습니다. 웹 프로젝트 파일이 들어 있는 폴더를 골라 주세요.',
  emptyFolderLead: '빈 프로젝트 폴더에 index.html 파일을 만들까요?',
  folderModalClose: '닫기',
  projectFolderDialogTitle: 'index.html이 들어 있는 프로젝트 폴더를 선택하세요',
  projectFilesCutOff: '프로젝트 파일을 끝까지 받지 못했습니다. 폴더를 다시 열어 보세요.',
  fileCreationQuestion: (lead, lines) =>
    [lead, '', '생성될 파일:', ...lines, '', '확인을 누르면 현재 프로젝트 폴더 안에 위 파일이 만들어집니다.'].join(
      '\n',
    ),
  fileCreationLine: (name, hasContent) => `- ${name}${hasContent ? '' : ' (빈 파일)'}`,
  recentNeedsReadWrite: '컴퓨터 파일 동기화를 위해 디스크 읽기/쓰기 권한 승인이 필요합니다.',
  recentCannotOpen:
    '이전 프로젝트 폴더를 열 수 없습니다. 컴퓨터에서 폴더가 이동되었거나 삭제되었는지 확인해 보세요.',
  recentRunNeedsRead: '로컬 서버 구동을 위해 디스크 읽기 권한 승인이 필요합니다.',
  recentRunNeedsIndex: '선택한 폴더 안에 index.html 파일이 존재하지 않아 데모를 실행할 수 없습니다.',
  recentRunFailed: '데모를 즉시 실행할 수 없습니다. 폴더가 삭제되었거나 손상되었는지 확인해 보세요.',
  // Drafts left from an earlier run, offered back when the project opens.
  draftsOfferTitle: '저장하지 않은 변경이 남아 있어요',
  draftsOfferLead: '지난번에 저장하지 않은 변경이에요. 되살릴 파일을 고르세요. 고르지 않은 파일의 변경은 지워져요.',
  draftsOfferFile: (path) => `${path} 되살리기`,
  draftsOfferChanges: (added, removed) =>
    [added > 0 ? `${added}줄 추가` : '', removed > 0 ? `${removed}줄 삭제` : ''].filter(Boolean).join(', '),
  draftsOfferLinesLabel: (path) => `${path}에서 바뀌는 줄`,
  draftsOfferAdded: '추가',
  draftsOfferRemoved: '삭제',
  draftsOfferMoreLines: (count) => `그 밖에 ${count}줄이 더 바뀌어요.`,
  draftsOfferRestore: '고른 파일 되살리기',
  draftsOfferDiscard: '모두 버리기',
  // Drafts cannot be kept: no database, or the browser refused a write (its storage full).
  draftsNotKept: '브라우저 저장 공간을 쓸 수 없거나 가득 차서, 저장하지 않은 변경을 보관하지 못하고 있어요. 자주 저장해 주세요.',
  draftsNotKeptUploaded:
    '브라우저 저장 공간을 쓸 수 없거나 가득 차서, 고친 내용을 보관하지 못하고 있어요. 창을 닫기 전에 [ZIP 압축]으로 내려받아 두세요.',
  leaveWithUnsaved:
    '저장되지 않은 변경 사항이 있습니다. 저장하지 않고 프로젝트 관리실로 돌아가시겠습니까?',

  // ---- recent projects ----
  noRecentProjects:
    '이전에 작업한 프로젝트가 아직 없어요. 위의 [앱 안에서 프로젝트 열기]로 프로젝트 폴더를 열어 첫 프로젝트를 시작해 보세요!',
  recentLastWorked: (date) => `최종 작업: ${date}`,
  recentRun: '미리보기 새 창',
  recentOpen: '코드 열기',
  recentForget: '목록 삭제',
  recentForgetTitle: '목록에서 제거',
  recentForgetQuestion: (name) =>
    `"${name}" 프로젝트를 대시보드 목록에서 제거할까요? (실제 컴퓨터 폴더는 삭제되지 않습니다)`,

  // ---- projects kept in the app's storage ----
  keptProjectsTitle: '앱에 보관한 프로젝트',
  noKeptProjects:
    '앱에 보관한 프로젝트가 아직 없어요. [예제로 시작하기]나 [ZIP 파일 열기]로 시작하거나, 위의 [앱 안에서 프로젝트 열기]로 폴더를 올려 보세요!',
  keptIcon: '앱',
  keptDelete: '삭제',
  keptDeleteTitle: '앱 저장 공간에서 지우기',
  keptDeleteQuestion: (name) =>
    [
      `"${name}" 프로젝트를 앱 저장 공간에서 지울까요?`,
      '',
      '파일과 백업, 저장 기록이 모두 지워지고 되돌릴 수 없어요. 필요하면 먼저 열어서 [ZIP 압축]으로 내려받아 두세요.',
    ].join('\n'),
  keptDeleteFailed: '프로젝트를 지우지 못했습니다. 페이지를 새로고침한 뒤 다시 해 보세요.',
  keptCannotOpen: '앱에 보관한 프로젝트를 열 수 없습니다. 페이지를 새로고침한 뒤 다시 해 보세요.',
  keptProjectGone: '이 프로젝트는 앱 저장 공간에 더 이상 없어요.',
  keptSpaceLow: (used, quota) =>
    `앱 저장 공간이 얼마 남지 않았어요 (${quota} 중 ${used} 사용). 다 만든 프로젝트는 [ZIP 압축]으로 내려받은 뒤 지워 주세요.`,

  // ---- the file list ----
  filesLoading: '파일을 불러오는 중입니다...',
  filesLoadingCount: (done, total) => `파일을 불러오는 중입니다... (${done}/${total})`,
  noFilesYet: '아직 파일이 없습니다.',
  createIndexFirst: 'index.html부터 만들기',
  currentFileMark: '현재 열림',
  unsavedFileMark: '저장 안 됨',
  noFile: '파일 없음',

  // ---- file names ----
  nameHasOuterSpaces: '파일 이름 앞뒤에 빈칸을 넣지 말아 주세요.',
  folderNameHasOuterSpaces: '폴더 이름 앞뒤에 빈칸을 넣지 말아 주세요.',
  nameHasBackslash: '폴더는 \\ 대신 / 로 나누어 적어 주세요. 예: images/고양이.png',
  nameHasEmptyPiece: '/ 앞뒤에 폴더 이름이나 파일 이름을 적어 주세요. 예: images/고양이.png',
  nameLeavesFolder: '프로젝트 폴더 밖으로 나가는 이름은 사용할 수 없습니다.',
  nameIsHidden: '숨김 파일이나 시스템 폴더 이름은 사용할 수 없습니다.',
  nameHasWrongType: '만들 수 있는 파일은 html, css, js, json, txt, md, 이미지, 소리, 영상 파일입니다.',

  // ---- file operations ----
  createNeedsFolder: '파일을 만드는 기능은 컴퓨터 폴더를 연동한 프로젝트에서만 사용할 수 있습니다.',
  fileAlreadyThere: (name) => `${name} 파일이 이미 있습니다.`,
  createFailed: '파일을 만들지 못했습니다. 폴더 접근 권한이 끊겼는지 확인해 주세요.',
  // Above the line of a known cause (base/save-failures.js).
  createFailedShort: '파일을 만들지 못했습니다.',
  newFileNeedsFolder: '새 파일을 만드는 기능은 컴퓨터 폴더를 연동한 프로젝트에서만 사용할 수 있습니다.',
  newFilePrompt:
    '새로 만들 파일 이름을 적어주세요. 폴더 안에 만들려면 폴더 이름과 / 를 앞에 붙여요. (예: about.html 또는 pages/about.html)',
  newFileInFolderPrompt: (folder) => `"${folder}" 폴더 안에 만들 파일 이름을 / 뒤에 적어주세요. (예: ${folder}/about.html)`,
  newFolderNeedsFolder: '새 폴더를 만드는 기능은 컴퓨터 폴더를 연동한 프로젝트에서만 사용할 수 있습니다.',
  newFolderPrompt: '새로 만들 폴더 이름을 적어주세요. (예: images)',
  folderAlreadyThere: (name) => `'${name}' 이름의 폴더나 파일이 이미 있습니다.`,
  createFolderFailed: '폴더를 만들지 못했습니다. 폴더 접근 권한이 끊겼는지 확인해 주세요.',
  // Above the line of a known cause (base/save-failures.js).
  createFolderFailedShort: '폴더를 만들지 못했습니다.',
  // A folder row of the file list: a folder made here that holds no file yet.
  folderBadge: '폴더',
  emptyFolderMark: '빈 폴더',
  folderRowTitle: (folder) => `${folder} 폴더에 새 파일 만들기`,
  renameNeedsFolder: '파일 이름 바꾸기는 컴퓨터 폴더를 연동한 프로젝트에서만 사용할 수 있습니다.',
  renamePickFirst: '먼저 이름을 바꿀 파일을 선택해 주세요.',
  renameSaveFirst: '저장되지 않은 변경 사항이 있습니다. 먼저 저장한 뒤 이름을 바꿀까요?',
  renameStoppedUnsaved: '저장이 끝나지 않아 이름 바꾸기를 멈췄습니다. 먼저 저장 상태를 확인해 주세요.',
  renamePrompt: '새 파일 이름을 적어주세요. 다른 폴더로 옮기려면 / 앞의 폴더 이름을 바꿔요. (예: images/고양이.png)',
  renameNameTaken: '이미 같은 이름의 파일이 있습니다.',
  renameFailed:
    '파일 이름을 바꾸지 못했습니다. 같은 이름의 파일이 있거나 폴더 권한이 끊겼는지 확인해 주세요.',
  renameFailedShort: '파일 이름을 바꾸지 못했습니다.',
  deleteNeedsFolder: '파일 삭제는 컴퓨터 폴더를 연동한 프로젝트에서만 사용할 수 있습니다.',
  deletePickFirst: '먼저 삭제할 파일을 선택해 주세요.',
  deleteQuestion: (path) => {
    const lines = [`"${path}" 파일을 삭제할까요?`, '', '삭제하면 되돌리기 어렵습니다.'];
    if (path === 'index.html') {
      lines.push('', 'index.html을 삭제하면 웹페이지가 바로 열리지 않을 수 있습니다.');
    }
    return lines.join('\n');
  },
  deleteFailed: '파일을 삭제하지 못했습니다. 폴더 권한이 끊겼거나 파일이 이미 사라졌는지 확인해 주세요.',
  deleteFailedShort: '파일을 삭제하지 못했습니다.',

  // ---- bringing files in ----
  importNeedsFolder: '파일 가져오기는 컴퓨터 폴더를 연동한 프로젝트에서만 사용할 수 있습니다.',
  importReplaceQuestion: (name) => `'${name}' 파일이 이미 있습니다. 바꿀까요?`,
  // The host says this one too.
  fileTooLarge: '20MB보다 큰 파일은 가져올 수 없습니다.',
  // One line per file that was not brought in, all in one alert.
  importRefused: (name, reason) => `'${name}' 파일은 가져올 수 없습니다. ${reason}`,
  importFailed: (name) => `'${name}' 파일을 가져오지 못했습니다. 폴더 접근 권한이 끊겼는지 확인해 주세요.`,
  importFailedBecause: (name, reason) => `'${name}' 파일을 가져오지 못했습니다. ${reason}`,

  // ---- the editor, saving and the badge ----
  editorStartFailed: '웹 에디터를 시작하는 동안 문제가 발생했습니다. 브라우저를 새로고침해 주세요.',
  saveFailed: '파일을 디스크에 저장하지 못했습니다. 폴더 권한이 만료되었는지 확인해 보세요.',
  saveFailedShort: '파일을 디스크에 저장하지 못했습니다.',
  // The line under a failed operation's first line for the common causes (see
  // base/save-failures.js), and the same in the badge's brackets.
  saveFailureReasons: {
    diskFull: '디스크 공간이 부족합니다. 필요 없는 파일을 지우거나 선생님께 알려 주세요.',
    quotaFull: '이 계정에 허락된 저장 공간을 다 썼습니다. 필요 없는 파일을 지우거나 선생님께 알려 주세요.',
    folderGone: '프로젝트 폴더를 찾을 수 없습니다.',
    readOnly: '이 폴더는 읽기 전용이라 바꿀 수 없습니다.',
    notAllowed: '이 폴더에 쓸 권한이 없습니다.',
    appFull: '앱 저장 공간이 가득 찼어요. 다 만든 프로젝트를 [ZIP 압축]으로 내려받은 뒤 첫 화면에서 지워 주세요.',
  },
  badgeErrorReasons: {
    diskFull: '디스크 공간 부족',
    quotaFull: '저장 공간 한도 초과',
    folderGone: '폴더 없음',
    readOnly: '읽기 전용',
    notAllowed: '권한 없음',
    appFull: '앱 저장 공간 부족',
  },
  badgeErrorBecause: (reason) => `저장 실패 (${reason})`,
  lockQuestion: '저장되지 않은 변경 사항이 있습니다. 지금 컴퓨터 파일에 저장하고 잠글까요?',
  lockQuestionInApp: '저장되지 않은 변경 사항이 있습니다. 지금 앱에 저장하고 잠글까요?',
  codeFileOnly: '코드 파일을 열었을 때 사용할 수 있습니다.',
  unlockFirst: '먼저 코드 수정 버튼을 눌러 편집을 켜주세요.',
  // Shown next to the cursor when the pupil types into the locked editor.
  typingWhileLocked: '코드를 고치려면 먼저 [코드 수정] 버튼을 눌러 주세요.',
  badgeSaved: '컴퓨터 파일에 저장 완료',
  // A project kept in the app's storage.
  badgeSavedInApp: '앱에 저장 완료',
  badgeInAppTooltip:
    '이 프로젝트는 이 브라우저의 앱 저장 공간에 보관돼요. 선생님께 내거나 다른 기기로 옮기려면 [ZIP 압축]으로 내려받으세요.',
  badgeUnsaved: '변경 사항 저장 필요',
  badgeSaving: '파일 저장 중...',
  // A failed save whose cause is not a common one.
  badgeError: '저장 실패',
  badgeIdle: '코드 보호 및 서버 대기 중',
  badgeTablet: '태블릿 모드 (디스크 저장 안 됨)',
  badgeTabletTooltip:
    '이 브라우저는 파일을 직접 컴퓨터에 저장할 수 없습니다. 대신 [다운로드] 버튼을 사용해 주세요.',
  // The editor's accessible name, which screen readers say on entering it, and the help
  // modal's line about the editor's keys: Tab indents there, so the way out is said too.
  editorKeys: `${editorTabKeys} Ctrl+M을 한 번 더 누르면 Tab 키가 다시 들여쓰기를 합니다.`,
  editorLabel: (path) => `코드 편집기: ${path}. ${editorTabKeys}`,
  saveButton: '저장',
  saveButtonUnsaved: '저장*',
  saveAllButton: '모두 저장',
  // Said with the button: how many files it saves.
  saveAllLabel: (count) => `모두 저장: 저장하지 않은 파일 ${count}개`,
  unlockButton: '코드 수정',
  lockButton: '편집 잠그기',

  // ---- backups ----
  backupNeedsFolder: '작업 백업은 컴퓨터 폴더를 연동한 프로젝트에서만 사용할 수 있습니다.',
  backupSaveFirst: '저장되지 않은 변경 사항이 있습니다. 먼저 컴퓨터 파일에 저장한 뒤 백업할까요?',
  backupSaveFirstInApp: '저장되지 않은 변경 사항이 있습니다. 먼저 앱에 저장한 뒤 백업할까요?',
  backupStoppedUnsaved: '저장이 끝나지 않아 백업을 멈췄습니다. 먼저 저장 상태를 확인해 주세요.',
  backupNothingToSave: '백업할 텍스트 파일이 없습니다.',
  backupSaved: (slot, count, time) => `슬롯 ${slot}에 ${count}개 텍스트 파일 백업 완료 (${time})`,
  backupSaveFailed: '백업을 저장하지 못했습니다. 브라우저 저장소 상태를 확인해 주세요.',
  backupSlotFilled: (slot, time) => `슬롯 ${slot} · ${time} 저장`,
  backupSlotEmpty: (slot) => `슬롯 ${slot} · 비어 있음`,
  backupOverwriteQuestion: (slot, time) => `슬롯 ${slot}에 ${time} 백업이 있습니다. 덮어쓸까요?`,
  backupSlotHolds: (slot, count, time) => `슬롯 ${slot}: 텍스트 파일 ${count}개 백업 (${time})`,
  backupSlotEmptyStatus: (slot) => `슬롯 ${slot}: 비어 있습니다. [백업 저장]을 누르면 지금 텍스트 파일 상태를 저장합니다.`,
  backupStoreUnavailable: '백업 저장소를 열 수 없습니다.',
  backupStoreFailed: '백업 저장 실패',
  restoreNeedsFolder: '되돌리기는 컴퓨터 폴더를 연동한 프로젝트에서만 사용할 수 있습니다.',
  restoreNoBackup: (slot) => `슬롯 ${slot}에 저장된 백업이 없습니다.`,
  restoreNoFiles: (slot) => `슬롯 ${slot} 백업에 복원할 파일이 없습니다.`,
  restoreQuestion: (slot, time, names) =>
    [
      `슬롯 ${slot} 백업으로 되돌릴까요?`,
      '',
      `저장 시각: ${time}`,
      '복원 파일:',
      ...names.map((name) => `- ${name}`),
      '',
      '현재 폴더의 같은 이름 파일은 백업 내용으로 덮어씁니다. 백업 이후 새로 만든 파일은 자동 삭제하지 않습니다.',
    ].join('\n'),
  restoreDone: (slot, count) => `슬롯 ${slot} 백업 복원 완료 (${count}개 파일)`,
  restoreFailed: '백업을 복원하지 못했습니다. 폴더 권한이나 파일 이름을 확인해 주세요.',
  unnamedProject: '프로젝트',

  // ---- the save history of a file ----
  historyTextFileOnly: '기록은 HTML, CSS, JS 같은 글자 파일을 열었을 때 볼 수 있습니다.',
  historyTitle: (path) => `${path} 저장 기록`,
  historyEmpty: '아직 기록이 없습니다. 파일을 저장할 때마다 그때의 코드가 여기에 남습니다.',
  historyLoading: '기록을 읽는 중...',
  historyChanges: (added, removed) => `+${added}줄 −${removed}줄`,
  historyKinds: {
    save: '저장',
    opened: '열었을 때',
    backup: '백업에서 복원',
    unsaved: '저장 전 편집',
  },
  historyComparing: (time) => `왼쪽: ${time} 버전 · 오른쪽: 지금 에디터의 코드`,
  // The comparison drawn in one column (a narrow window): the version's lines above.
  historyComparingOneColumn: (time) => `위: ${time} 버전 · 아래: 지금 에디터의 코드`,
  historyVersionLabel: (time) => `${time} 버전 (읽기 전용)`,
  historyCurrentLabel: '지금 에디터의 코드 (읽기 전용)',
  historySameAsNow: '이 버전은 지금 에디터의 코드와 같습니다.',
  historyVersionGone: '이 버전은 기록에서 지워졌습니다. 다른 버전을 골라 주세요.',

  // ---- the launcher (desktop) ----
  launcherPickFolderHint: '프로젝트 폴더를 선택하면 localhost 서버가 열립니다.',
  launcherMissingIndexLead:
    '선택한 폴더에 index.html이 없습니다. localhost로 열 수 있도록 index.html 파일을 만들까요?',
  launcherRunning: (folderName) => `서버 실행 중: ${folderName} - 새 브라우저 창을 열었습니다.`,
  launcherPreparingAddress: 'localhost 서버 준비 중...',
  launcherPreparing: (name) => `${name} 프로젝트의 localhost 서버를 준비하고 있습니다...`,
  launcherPickTitle: (name) => `"${name}" 폴더를 선택하면 실제 localhost로 브라우저에서 엽니다`,
  launcherNeedsIndex: 'index.html이 있어야 localhost 서버를 열 수 있습니다.',
  launcherOpenFailed: (reason) => `브라우저 열기 실패: ${reason}`,
  launcherPanelPreparing: '로컬 서버를 준비하고 있습니다...',
  launcherRunFailed: (reason) => `실행 실패: ${reason}`,
  launcherReopened: '새 브라우저 창을 다시 열었습니다.',
  launcherStopped: '서버가 꺼졌습니다.',
  launcherStopFailed: (reason) => `서버 끄기 실패: ${reason}`,
  headerRunInBrowser: '브라우저로 열기',
  currentProject: '현재 프로젝트',

  // ---- the preview ----
  previewOffTitle: '로컬 서버 꺼짐',
  previewOffText: '오른쪽 위의 스위치를 켜면 프로젝트 폴더의 웹페이지가 다시 실행됩니다.',
  previewOffAddress: '미리보기 꺼짐',
  previewStoppedAfterHang:
    '미리보기 코드가 너무 오래 멈춰 있어서 미리보기를 껐습니다. 코드를 고친 뒤 미리보기를 다시 켜 보세요.',
  // In the console after the page was brought back (or opened again) from a hung preview.
  previewHangConsole: (file) =>
    `⏸ ${file ? `'${file}' 파일을 고치는 동안 ` : ''}미리보기 코드가 너무 오래 멈춰 있어서 미리보기를 껐어요. 끝나지 않는 반복이나 자기 자신을 계속 부르는 함수가 있는지 살펴본 뒤, 미리보기 스위치를 다시 켜 보세요.`,
  // The frame drawn smaller than its chosen size says how much, on the button that shows it
  // at its real size instead (the frame then scrolls inside its column).
  previewScale: (percent) => `${percent} %`,
  previewScaleShrunk: (percent) => `미리보기를 ${percent} %로 줄여서 보여 주고 있어요. 누르면 실제 크기로 봅니다.`,
  previewScaleReal: '미리보기를 실제 크기로 보여 주고 있어요. 칸보다 크면 스크롤해서 봐요. 누르면 칸에 맞춰 줄입니다.',
  // The previewed page's alert, confirm or prompt during a reload after typing: in the
  // console, and in a note over the frame that says why no window opened.
  quietDialogLine: (kind, text) => `💬 ${kind}: ${text}`,
  quietDialogNote: (kind, text) =>
    `💬 ${kind}: ${text}\n코드를 고치는 동안에는 알림 창을 띄우지 않아요. [다시 실행]을 누르면 창으로 보여요.`,
  previewAddress: '미리보기: index.html',
  previewWindowNeedsServer: '로컬 서버가 꺼져 있어 새 창을 열 수 없어요. 서버 스위치를 켜주세요!',
  headerRunNeedsServer: '로컬 서버가 꺼져 있어 데모를 실행할 수 없습니다. 오른쪽 위의 스위치를 켜주세요!',
  virtualFileMissing: (path) => `파일을 찾을 수 없습니다: ${path}`,
  // A preview address opened with no app page to answer it (the app closed), in a tab.
  noVirtualServerClient: '이 미리보기는 톨라미 스쿨 앱이 열려 있을 때만 보여요. 톨라미 스쿨 앱으로 돌아가서 [미리보기 새 창]을 다시 눌러 주세요.',
  // The preview's own address (browser road, preview-origin.json).
  previewSharesOrigin:
    '미리보기가 이 앱과 같은 저장 공간을 함께 써요. 선생님이 미리보기용 두 번째 주소를 정해 두면 따로 실행됩니다.',
  previewAddressUnreachable:
    '미리보기 주소에 연결하지 못했어요. 인터넷 연결을 확인하거나 선생님께 미리보기 주소를 여쭤보세요.',
  // The answer under the app's own address, where previews run only under their own.
  previewOnItsOwnAddress: '미리보기는 미리보기 주소에서만 열 수 있습니다.',
  loopStopped: '반복문이 1초 넘게 끝나지 않아 멈췄습니다. 끝나는 조건을 확인해 보세요.',

  // ---- the console ----
  lineNumber: (line) => `${line}번째 줄`,
  noLineNumber: '줄 번호 없음',
  absolutePathHint:
    ' 파일에 컴퓨터 내부 주소가 있습니다. 로컬 서버에서는 이 주소의 파일을 불러오지 못할 수 있습니다.',
  // The line under an error the pupil can act on (see base/error-explanations.js).
  explainUnknownName: (name) =>
    `💡 '${name}'라는 이름을 찾을 수 없어요. 철자와 대소문자가 맞는지, 먼저 만들었는지(let, const, function) 확인해 보세요.`,
  explainNotAFunction: (name) => `💡 '${name}'는 함수가 아니에요. 이름이 맞는지 확인해 보세요.`,
  explainMissingElement:
    '💡 없는 요소를 사용했어요. getElementById의 id가 HTML과 같은지, script가 그 요소보다 아래에 있는지 확인해 보세요.',
  explainUsedBeforeMade: (name) =>
    `💡 ${name ? `'${name}'를` : '이름을'} 만들기 전에 사용했어요. 만드는 줄이 사용하는 줄보다 위에 있어야 해요.`,
  explainMadeTwice: (name) =>
    `💡 '${name}'라는 이름을 두 번 만들었어요. let과 const는 한 번만 쓰고, 그다음부터는 이름만 써 보세요.`,
  explainConstAssigned: '💡 const로 만든 값은 바꿀 수 없어요. 바꿔야 한다면 let을 써 보세요.',
  explainSyntax: (line) =>
    `💡 문법이 맞지 않아요. ${line ? `${line}번째 줄 근처의 ` : ''}괄호 ( ) { } [ ]와 따옴표 짝을 확인해 보세요.`,
  explainEndlessCalls: '💡 함수가 자기 자신을 끝없이 부르고 있어요. 멈추는 조건을 확인해 보세요.',
  // Added to an explanation when a name close to the one written exists.
  didYouMean: (name, caseOnly) => ` 혹시 '${name}'인가요?${caseOnly ? ' 대소문자만 달라요.' : ''}`,
  explainNoSuchId: (id) => `💡 HTML에 id가 '${id}'인 요소가 없어요.`,
  openPlaceTitle: '이 줄의 코드를 편집기에서 엽니다',
  // A pupil's CSS mistakes (see base/css-checks.js).
  cssUnknownProperty: (name, close) =>
    `'${name}'는 CSS 속성이 아니에요.${close ? ` 혹시 '${close}'인가요?` : ' 속성 이름의 철자를 확인해 보세요.'}`,
  cssMissingSemicolon: (name) => `'${name}' 값 끝에 ';'가 빠져서 다음 줄까지 값이 이어졌어요.`,
  cssMissingSemicolonBefore: (name, next) => `'${name}' 값 끝에 ';'가 빠졌어요. '${next}' 앞에 ';'를 써 보세요.`,
  cssUnknownValue: (name, value, close) =>
    `'${value}'는 '${name}'에 쓸 수 있는 값이 아니에요.${close ? ` 혹시 '${close}'인가요?` : ' 값의 철자를 확인해 보세요.'}`,
  cssUnknownDescriptor: (name, rule, close) =>
    `'${name}'는 ${rule} 안에 쓰는 이름이 아니에요.${close ? ` 혹시 '${close}'인가요?` : ' 이름의 철자를 확인해 보세요.'}`,
  cssUnknownAtRule: (name, close) =>
    `'${name}'라는 규칙은 CSS에 없어요.${close ? ` 혹시 '${close}'인가요?` : ' @ 뒤의 이름을 확인해 보세요.'}`,
  cssCommentRunsOn:
    "주석 안에 '/*'가 또 있어요. 앞의 주석을 닫는 '*/'가 빠져서 그 사이의 코드가 모두 주석이 되었어요.",
  cssMissingColon: (name) => `'${name}' 뒤에 ':'가 빠졌어요. 예: color: red;`,
  cssUnclosedBlock: (selector) => `'${selector}'의 { 를 닫는 } 가 없어요.`,
  cssStrayCloseBrace: '여는 { 없이 닫는 } 가 있어요.',
  cssMissingOpenBrace: (selector) => `'${selector}' 뒤에 여는 { 가 빠졌어요.`,
  cssUnknownColor: (name, close) =>
    `'${name}'라는 색 이름은 없어요.${close ? ` 혹시 '${close}'인가요?` : ''}`,
  cssMissingUnit: (name, value) => `'${name}: ${value}'에 단위가 없어요. 예: ${value}px`,
  cssUnclosedComment: "주석 '/*'가 닫히지 않았어요. 주석 끝에 '*/'를 써 주세요.",
  placeFileGone: (name) => `'${name}' 파일이 프로젝트에 없어서 열 수 없어요.`,
  existingIds: (ids) => ` 있는 id: ${ids.map((id) => `'${id}'`).join(', ')}`,
  // A file the preview asked for that the project does not hold.
  previewFileMissing: (path) => `📁 ${messages.fileNotFound(path)}`,
  fileNotFound: (path) => `'${path}' 파일을 찾을 수 없어요.`,
  previewFileOtherCase: (path) => `'${path}' 파일은 있어요. 대소문자를 똑같이 써야 해요.`,
  // A page's mistakes, found in its text (see base/html-checks.js); the console puts
  // "💡 " (a missing file: "📁 ") in front, the editor shows them as they are.
  htmlChecks: {
    mismatchedEndTag: (open, close) =>
      `<${open}> 태그를 </${close}> 태그로 닫았어요. 여는 태그와 이름이 같은 </${open}> 태그로 닫아 보세요.`,
    strayEndTag: (name) =>
      `</${name}> 닫는 태그와 짝이 되는 여는 태그가 없어요. 위쪽에 <${name}> 태그를 쓰거나 이 닫는 태그를 지워 보세요.`,
    unclosedElement: (name) => `<${name}> 태그가 닫히지 않았어요. 내용이 끝나는 곳에 </${name}> 태그를 써 보세요.`,
    voidEndTag: (name) => `<${name}> 태그는 닫는 태그가 필요 없어요. </${name}> 태그를 지워 보세요.`,
    unterminatedTag: (name) => `<${name}> 태그 끝에 '>' 기호가 빠졌어요. 태그를 끝내는 곳에 '>' 기호를 써 보세요.`,
    unterminatedValue: (tag, attribute) =>
      `<${tag}> 태그의 ${attribute} 속성값에서 따옴표 짝이 맞지 않아요. 값의 앞과 뒤에 같은 따옴표(")를 써 보세요.`,
    unterminatedComment: "주석이 끝나지 않아서 그 뒤의 코드가 모두 주석이 되었어요. 주석이 끝나는 곳에 '-->' 기호를 써 보세요.",
    duplicateAttribute: (tag, attribute) =>
      `<${tag}> 태그에 ${attribute} 속성이 두 번 있어요. 처음 것만 쓰이니 하나만 남겨 보세요.`,
    duplicateId: (id, firstLine) =>
      `id '${id}' 값은 ${firstLine}번째 줄에서 이미 썼어요. 한 파일에서 같은 id는 한 번만 쓸 수 있으니 다른 이름으로 바꿔 보세요.`,
    scriptSourceWithCode:
      'src 속성이 있는 <script> 태그 안의 코드는 실행되지 않아요. 이 코드는 src가 없는 다른 <script> 태그 안으로 옮겨 보세요.',
    missingFile: (path, otherCase, near = null) => {
      if (otherCase) return `${messages.fileNotFound(path)}\n${messages.previewFileOtherCase(otherCase)}`;
      return near ? `${messages.fileNotFound(path)} 혹시 '${near}'인가요?` : messages.fileNotFound(path);
    },
    unknownElement: (name, close) =>
      `<${name}> 태그는 HTML에 없어요.${close ? ` 혹시 <${close}>인가요?` : ' 태그 이름의 철자를 확인해 보세요.'}`,
    unknownAttribute: (tag, attribute, close) =>
      `<${tag}> 태그에는 ${attribute} 속성이 없어요.${close ? ` 혹시 ${close}인가요?` : ' 속성 이름의 철자를 확인해 보세요.'}`,
    selfClosedElement: (name) =>
      `<${name}/>처럼 써도 <${name}> 태그는 닫히지 않아요. <${name}></${name}>처럼 닫는 태그를 따로 써 보세요.`,
    unterminatedEndTag: (name) => `</${name}> 태그 끝에 '>' 기호가 빠졌어요. </${name}> 바로 뒤에 '>' 기호를 써 보세요.`,
    endTagAttribute: (name, attribute) =>
      `</${name}> 닫는 태그에는 속성을 쓸 수 없어요. ${attribute} 속성은 여는 태그 <${name}>에 써 보세요.`,
    blockInParagraph: (block) =>
      `<p> 안에는 <${block}> 태그를 넣을 수 없어서 <p>가 <${block}> 앞에서 끝나요. <p> 대신 <div>를 쓰거나 <${block}>를 <p> 밖으로 옮겨 보세요.`,
    more: (count) => `살펴볼 곳이 ${count}개 더 있어요. 편집기의 물결 밑줄에서 확인해 보세요.`,
    moreInProject: (count) => `다른 파일에도 살펴볼 곳이 ${count}개 더 있어요. 파일을 열면 편집기의 물결 밑줄로 보여요.`,
  },
  // A script's syntax mistake, marked in the editor (see base/js-checks.js).
  jsChecks: {
    unclosedBracket: (open, close) => `'${open}'를 닫는 '${close}'가 없어요. 끝나는 곳에 '${close}'를 써 보세요.`,
    extraBracket: (close) => `'${close}'가 하나 더 있어요. 여는 괄호와 짝이 맞는지 확인해 보세요.`,
    missingBefore: (close, next) => `'${next}' 앞에 '${close}'가 빠진 것 같아요. 괄호의 짝을 확인해 보세요.`,
    unterminatedString: '따옴표로 시작한 글자가 끝나지 않았어요. 같은 줄에서 같은 따옴표로 닫아 보세요.',
    unterminatedTemplate: "'`'로 시작한 글자가 끝나지 않았어요. 끝나는 곳에 '`'를 써 보세요.",
    unterminatedComment: "주석 '/*'가 닫히지 않았어요. 주석 끝에 '*/'를 써 보세요.",
    unterminatedRegexp: "'/'로 시작한 패턴이 끝나지 않았어요. 나누기라면 앞뒤에 값이 있는지 확인해 보세요.",
    unexpectedCharacter: (character) => `'${character}'는 코드에 쓸 수 없는 글자예요. 지우거나 따옴표 안에 넣어 보세요.`,
    declaredTwice: (name) =>
      `'${name}'라는 이름을 두 번 만들었어요. let과 const는 한 번만 쓰고, 그다음부터는 이름만 써 보세요.`,
    syntax: '이 근처의 문법이 맞지 않아요. 괄호 ( ) { } [ ], 따옴표, 쉼표를 확인해 보세요.',
  },
  consoleEntriesDropped: (count) => `이전 기록 ${count}개는 지웠습니다.`,
  consoleRunStarted: (time) => `── 다시 실행 ${time} ──`,
  // Said by screen readers when an error reaches the console.
  consoleErrorAnnounced: (text) => `콘솔에 새 오류: ${text}`,
  nothingToCopy: '복사할 콘솔 내용이 없습니다.',
  copyFailed: '콘솔 내용을 복사하지 못했습니다. 내용을 드래그해서 복사해 주세요.',
  copied: '복사됨',
  copy: '복사',

  // ---- ZIP ----
  zipFailed: '프로젝트를 ZIP 파일로 만드는 데 실패했습니다.',

  // ---- starting a new project: the examples, a ZIP opened as a project ----
  startExample: '예제로 시작하기',
  openZip: 'ZIP 파일 열기',
  exampleGalleryTitle: '예제를 고르면 새 프로젝트 폴더를 만들어 열어요',
  // Each example's card: its title (also its new folder's name) and one line about it.
  examples: {
    blank: { title: '빈 페이지', text: '제목과 문단 하나만 있는 기본 뼈대예요. 처음부터 내 마음대로 만들어요.' },
    'about-me': { title: '나를 소개하는 페이지', text: '이름, 좋아하는 것, 꿈을 적어 나를 소개해요.' },
    album: { title: '사진 앨범', text: '그림을 누르면 크게 보여요. 내 그림을 더 넣어 보세요.' },
    quiz: { title: '퀴즈', text: '단추를 눌러 답을 고르고 점수를 세어요.' },
    'canvas-game': { title: '캔버스 게임', text: '화살표 키로 움직여 별을 모으는 게임이에요.' },
  },
  exampleStartLabel: (title) => `${title} 예제로 시작하기`,
  newProjectDialogTitle: (name) => `"${name}" 폴더를 만들 곳을 선택하세요`,
  newProjectFallbackName: '새 프로젝트',
  newProjectFailed: (reason) => ['새 프로젝트를 만들지 못했습니다.', reason].filter(Boolean).join(' '),
  zipNotReadable: 'ZIP 파일을 읽을 수 없습니다. 파일이 망가졌거나 ZIP 파일이 아닌지 확인해 보세요.',
  zipLibraryMissing: 'ZIP 파일을 여는 기능을 불러오지 못했습니다. 앱을 다시 열어 보세요.',
  zipTooManyEntries: (limit) => `ZIP 파일 안에 파일이 너무 많아서 열 수 없습니다. (파일 ${limit}개까지 열 수 있어요.)`,
  zipTooLarge: (megabytes) => `ZIP 파일을 풀면 ${megabytes}MB보다 커져서 열 수 없습니다.`,
  zipLooksLikeBomb:
    'ZIP 파일을 풀면 크기가 비정상적으로 커져서 열 수 없습니다. 선생님께 받은 파일이 맞는지 확인해 보세요.',
  zipNothingToOpen: 'ZIP 파일 안에 프로젝트에 넣을 수 있는 웹 파일이 없습니다.',
  zipEntryOutside: '프로젝트 폴더 밖을 가리키는 경로예요',
  zipEntryBadName: '쓸 수 없는 이름이에요',
  zipEntryBlocked: '숨김 파일이거나 프로젝트에 넣지 않는 이름이에요',
  zipEntryWrongType: '수업용 웹 파일이 아니에요',
  zipEntryTwice: '같은 이름이 이미 있어요',
  zipEntryLine: (name, reason) => `- ${name}: ${reason}`,
  zipEntriesRefused: (lines, kept) =>
    ['ZIP 파일의 다음 항목은 가져오지 않았습니다:', ...lines, '', `나머지 파일 ${kept}개로 프로젝트를 만듭니다.`].join('\n'),
  dropZipOrFolder: 'ZIP 파일은 한 번에 하나만 열 수 있어요.',
};
