// A modal's hold on the keyboard while it is open: the focus moves into it, Tab and Shift+Tab
// go round its own controls, Escape asks it to close, and on release the focus goes back to
// the control that opened it.

const focusableSelector =
  'button, [href], input, select, textarea, [tabindex]:not([tabindex="-1"])';

function focusablesIn(modal) {
  return [...modal.querySelectorAll(focusableSelector)].filter(
    (element) => !element.disabled && element.getClientRects().length > 0,
  );
}

// Returns release(): the hold ends and the focus returns to the opener when it can still
// take it (a view switched meanwhile may have hidden it), unless the caller passes
// { returnFocus: false } because it gives the focus elsewhere.
export function holdFocus(modal, { onEscape, initial = null }) {
  const opener = document.activeElement;

  const onKeydown = (event) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      onEscape();
      return;
    }
    if (event.key !== 'Tab') return;
    const items = focusablesIn(modal);
    if (items.length === 0) {
      event.preventDefault();
      return;
    }
    const first = items[0];
    const last = items[items.length - 1];
    const inside = modal.contains(document.activeElement);
    if (event.shiftKey && (!inside || document.activeElement === first)) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && (!inside || document.activeElement === last)) {
      event.preventDefault();
      first.focus();
    }
  };
  // A click on the page behind the modal (or a script) must not leave the focus there.
  const onFocusIn = (event) => {
    if (!modal.contains(event.target)) focusablesIn(modal)[0]?.focus();
  };

  document.addEventListener('keydown', onKeydown, true);
  document.addEventListener('focusin', onFocusIn);
  (initial ?? focusablesIn(modal)[0])?.focus();

  return function release({ returnFocus = true } = {}) {
    document.removeEventListener('keydown', onKeydown, true);
    document.removeEventListener('focusin', onFocusIn);
    if (returnFocus && opener instanceof HTMLElement && opener.isConnected && opener.getClientRects().length > 0) {
      opener.focus();
    }
  };
}
