// The folder-selection modal shown before the folder dialog or the directory picker.

import { messages } from '../base/messages.js';
import { holdFocus } from './modal-focus.js';

function buildFolderModal() {
  const overlay = document.createElement('div');
  overlay.className = 'modal-overlay';
  overlay.setAttribute('role', 'dialog');
  overlay.setAttribute('aria-modal', 'true');
  overlay.setAttribute('aria-labelledby', 'folder-modal-title');
  overlay.innerHTML = `
    <div class="modal-box">
      <div class="modal-header">
        <h2 id="folder-modal-title">프로젝트 폴더 선택</h2>
        <button id="modal-close" class="btn btn-secondary btn-sm" type="button"></button>
      </div>
      <p>웹 프로젝트 폴더를 선택해 주세요. 폴더가 비어 있으면 내용 없는 <b>index.html</b> 파일 하나부터 시작할 수 있습니다.</p>
      <div class="modal-steps">
        <div class="m-step"><span class="step-number">1</span>컴퓨터에 새 폴더 만들기</div>
        <div class="m-step"><span class="step-number">2</span>비어 있어도 괜찮아요</div>
        <div class="m-step"><span class="step-number">3</span>선택하면 index.html 준비</div>
      </div>
      <button id="modal-confirm" class="btn btn-primary" type="button">프로젝트 폴더 선택</button>
    </div>`;
  overlay.querySelector('#modal-close').textContent = messages.folderModalClose;
  return overlay;
}

// Shows the modal with the focus on its button; the button removes it and calls onConfirm
// inside the click, so that a directory picker opened there still has the pupil's gesture
// behind it. Its close button and Escape remove it and call onCancel. Either way the focus
// goes back to what opened it.
export function showFolderModal(onConfirm, onCancel) {
  const overlay = buildFolderModal();
  document.body.append(overlay);
  const confirmButton = overlay.querySelector('#modal-confirm');
  const close = () => {
    overlay.remove();
    release();
  };
  const cancel = () => {
    close();
    onCancel();
  };
  const release = holdFocus(overlay, { initial: confirmButton, onEscape: cancel });
  overlay.querySelector('#modal-close').addEventListener('click', cancel);
  confirmButton.addEventListener('click', () => {
    close();
    onConfirm();
  });
}
