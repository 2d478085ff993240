// Touch-friendly sizes, a readable minimum font, the dark rendering, and a restart button for pages
// that have none of their own.
(function () {
  'use strict';
  var dark = __KORVANI_DARK__;

  document.documentElement.setAttribute('data-korvani-dark', dark ? 'true' : 'false');
  if (document.getElementById('korvani-tablet-polish')) return;

  var INJECTED = ':not(#korvani-voice-toggle):not(#korvani-reset)';
  var style = document.createElement('style');
  style.id = 'korvani-tablet-polish';
  style.textContent =
    'button' + INJECTED + ', [role="button"]' + INJECTED + ', input[type="button"], input[type="submit"], select' +
    ' { min-height: 44px; touch-action: manipulation; }' +
    'a, button, [role="button"], input, select, textarea, label, summary { -webkit-tap-highlight-color: rgba(33, 150, 243, 0.18); }' +
    '#korvani-reset { position: fixed; left: 14px; bottom: 14px; z-index: 2147483647; border-radius: 999px;' +
    ' padding: 8px 16px; border: none; background: #37474f; color: #fff; font-weight: 700; cursor: pointer; }' +
    '#korvani-reset[data-armed="true"] { background: #c62828; }' +
    // Inverted at the root: a filter on any other element would become the frame of every fixed
    // control (the restart and voice buttons, the page's own overlays) and carry them off screen.
    __KORVANI_DARK_RULES__;
  (document.head || document.documentElement).appendChild(style);

  // ---- minimum font ----
  var checked = new WeakSet();

  function hasOwnText(el) {
    for (var c = el.firstChild; c; c = c.nextSibling)
      if (c.nodeType === 3 && /\S/.test(c.data)) return true;
    return false;
  }

  function enforceMinimumFont() {
    if (!document.body) return;
    var all = document.body.getElementsByTagName('*');
    for (var i = 0; i < all.length; i++) {
      var el = all[i];
      if (checked.has(el)) continue;
      checked.add(el);
      if (el.id === 'korvani-reset' || el.closest('svg') || !hasOwnText(el)) continue;
      if (parseFloat(window.getComputedStyle(el).fontSize) < 12) el.style.fontSize = '12px';
    }
  }

  // ---- restart fallback ----
  var RESET_IDS = ['reset', 'resetBtn', 'restart', 'restartBtn', 'playAgain', 'startAgain'];
  var RESET_CLASSES = ['reset', 'restart', 'reset-btn', 'restart-btn'];
  var RESET_WORDS = /reset|restart|start again|try again|start over|play again|new game|new round|replay/i;
  var LABEL = '\u21BA Start again';

  function hasOwnReset() {
    if (RESET_IDS.some(function (id) { return document.getElementById(id); })) return true;
    if (RESET_CLASSES.some(function (c) { return document.getElementsByClassName(c).length > 0; })) return true;
    if (document.querySelector('[data-action="reset"]')) return true;
    var controls = document.querySelectorAll('button, [role="button"], a');
    for (var i = 0; i < controls.length; i++) {
      var c = controls[i];
      if (c.id === 'korvani-reset' || c.id === 'korvani-voice-toggle') continue;
      if (RESET_WORDS.test(c.textContent || '') || RESET_WORDS.test(c.getAttribute('aria-label') || '')) return true;
    }
    return false;
  }

  function addRestartButton() {
    var button = document.createElement('button');
    button.type = 'button';
    button.id = 'korvani-reset';
    button.textContent = LABEL;
    button.setAttribute('aria-label', 'Start this activity again');
    button.setAttribute('data-armed', 'false');
    var disarmTimer = null;
    button.addEventListener('click', function () {
      if (button.getAttribute('data-armed') === 'true') {
        clearTimeout(disarmTimer);
        try { if (window.speechSynthesis) window.speechSynthesis.cancel(); } catch (e) {}
        window.location.reload();
        return;
      }
      button.setAttribute('data-armed', 'true');
      button.textContent = 'Tap again to restart';
      disarmTimer = setTimeout(function () {
        button.setAttribute('data-armed', 'false');
        button.textContent = LABEL;
      }, 3000);
    });
    document.body.appendChild(button);
  }

  function updateRestart() {
    if (!document.body) return;
    var fallback = document.getElementById('korvani-reset');
    if (hasOwnReset()) {
      if (fallback) fallback.remove();
    } else if (!fallback) {
      addRestartButton();
    }
  }

  function run() {
    enforceMinimumFont();
    updateRestart();
  }

  var scheduled = null;
  run();
  new MutationObserver(function () {
    if (scheduled) return;
    scheduled = setTimeout(function () {
      scheduled = null;
      run();
    }, 400);
  }).observe(document.documentElement, { childList: true, subtree: true });
})();
