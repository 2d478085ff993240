// Makes overlay buttons easy to see and reach, repairs a finished lab's disabled "Completed" button so it
// leads back to the lesson, and gives pages that talk by themselves a mute button.
(function () {
  'use strict';
  if (document.getElementById('korvani-simulation-accessibility')) return;

  var OVERLAYS = '.modal, .modal-bg, .modalBg, .modalbg, .intro, .introBg, .introModal, .introCard, .respIntroCard, [role="dialog"]';
  var OVERLAY_BUTTONS = OVERLAYS.split(', ').map(function (s) { return s + ' button'; }).join(', ');
  var COMPLETION_LABEL = /^[\u2713\u2714]?\s*(?:completed|activity complete|lab complete)[.!]?$/i;

  var style = document.createElement('style');
  style.id = 'korvani-simulation-accessibility';
  style.textContent =
    OVERLAY_BUTTONS + ' { min-width: 150px; min-height: 42px; background: #1a237e !important; color: #fff !important;' +
    ' font-weight: 700 !important; border: none; border-radius: 10px; cursor: pointer; }' +
    OVERLAYS.split(', ').map(function (s) { return s + ' button:focus-visible'; }).join(', ') +
    ' { outline: 3px solid #ffb300 !important; outline-offset: 2px; }' +
    OVERLAYS.split(', ').map(function (s) { return s + ' button:disabled, ' + s + ' button[aria-disabled="true"]'; }).join(', ') +
    ' { background: #9e9e9e !important; color: #eeeeee !important; cursor: not-allowed; }' +
    '.guided-target { background: #fff3e0 !important; color: #3e2723 !important; }' +
    'button.korvani-completion-return, [data-korvani-completion-return="true"] { background: #2e7d32 !important; color: #fff !important; }' +
    '#korvani-voice-toggle { position: fixed; right: 14px; bottom: 14px; z-index: 2147483647; border-radius: 999px;' +
    ' padding: 8px 16px; border: none; background: #1a237e; color: #fff; font-weight: 700; cursor: pointer; }' +
    '#korvani-voice-toggle[data-muted="true"] { background: #757575; }' +
    OVERLAYS + ' { overflow: auto; }' +
    OVERLAYS.split(', ').map(function (s) { return s + ' > *'; }).join(', ') +
    ' { max-height: min(80vh, 520px); overflow: auto; }';
  (document.head || document.documentElement).appendChild(style);

  function callHandler(name) {
    var f = window.__korvaniCallHandler;
    if (typeof f !== 'function') return;
    try {
      var p = f.apply(null, arguments);
      if (p && typeof p.catch === 'function') p.catch(function () {});
    } catch (e) {}
  }

  function cancelSpeech() {
    try { if (window.speechSynthesis) window.speechSynthesis.cancel(); } catch (e) {}
  }

  function collapsed(text) {
    return String(text || '').replace(/\s+/g, ' ').trim();
  }

  function isMarked(button) {
    return button.getAttribute('data-korvani-completion-return') === 'true';
  }

  function isDisabled(button) {
    return button.disabled === true || button.getAttribute('aria-disabled') === 'true';
  }

  function repairCompletionButtons() {
    if (!document.body) return;
    var buttons = document.body.querySelectorAll('button, [role="button"]');
    for (var i = 0; i < buttons.length; i++) {
      var b = buttons[i];
      if (!(isMarked(b) || COMPLETION_LABEL.test(collapsed(b.textContent))) || !isDisabled(b)) continue;
      b.disabled = false;
      b.removeAttribute('disabled');
      if (b.hasAttribute('aria-disabled')) b.setAttribute('aria-disabled', 'false');
      b.classList.add('korvani-completion-return');
      b.setAttribute('data-korvani-completion-return', 'true');
      b.textContent = '\u2713 Completed \u2014 return to lesson';
      b.setAttribute('aria-label', 'Completed. Return to lesson');
      if (typeof window.__korvaniReportLabComplete === 'function') window.__korvaniReportLabComplete('completed-button');
    }
  }

  repairCompletionButtons();
  if (document.body) {
    new MutationObserver(repairCompletionButtons).observe(document.body, {
      childList: true, subtree: true, characterData: true,
      attributes: true, attributeFilter: ['disabled', 'aria-disabled']
    });
  }

  window.addEventListener('click', function (event) {
    var target = event.target;
    var button = target && target.closest ? target.closest('[data-korvani-completion-return="true"]') : null;
    if (!button) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    cancelSpeech();
    var overlay = button.closest(OVERLAYS);
    if (overlay) {
      overlay.classList.remove('show', 'open', 'active', 'visible');
      overlay.hidden = true;
      overlay.setAttribute('aria-hidden', 'true');
      overlay.style.display = 'none';
    }
    callHandler('KorvaniCloseSimulation');
  }, true);

  // ---- own voice ----
  var GUIDE_IDS = ['repeatGuide', 'repeatInstruction', 'repeat', 'chargerRepeat', 'speak', 'speakBtn'];
  var GUIDE_CLASSES = ['repeat-btn', 'repeat-guide', 'respRepeat', 'chargerRepeat', 'speak', 'speak-btn'];

  function hasSpokenGuide() {
    if (GUIDE_IDS.some(function (id) { return document.getElementById(id); })) return true;
    if (GUIDE_CLASSES.some(function (c) { return document.getElementsByClassName(c).length > 0; })) return true;
    return Array.prototype.some.call(document.scripts, function (s) {
      return (s.textContent || '').indexOf('SpeechSynthesisUtterance') >= 0;
    });
  }

  function hasOwnMute() {
    return !!(document.getElementById('chargerMute') || document.querySelector('[data-voice-toggle], .voice-toggle'));
  }

  function showVoiceState(button) {
    var muted = window.__korvaniVoiceMuted === true;
    button.textContent = muted ? '\uD83D\uDD07 Voice muted' : '\uD83D\uDD0A Voice on';
    button.setAttribute('aria-label', muted ? 'Enable spoken experiment guidance' : 'Mute spoken experiment guidance');
    button.setAttribute('aria-pressed', muted ? 'true' : 'false');
    button.setAttribute('data-muted', muted ? 'true' : 'false');
  }

  // What the script found is its result too, so the app knows it as soon as the script has run.
  var spokenGuide = hasSpokenGuide();
  if (spokenGuide) {
    callHandler('KorvaniOwnVoiceSystem');
    if (!hasOwnMute() && !document.getElementById('korvani-voice-toggle') && document.body) {
      var toggle = document.createElement('button');
      toggle.type = 'button';
      toggle.id = 'korvani-voice-toggle';
      showVoiceState(toggle);
      toggle.addEventListener('click', function () {
        window.__korvaniVoiceMuted = !(window.__korvaniVoiceMuted === true);
        showVoiceState(toggle);
        if (window.__korvaniVoiceMuted) cancelSpeech();
      });
      document.body.appendChild(toggle);
    }
  }
  return spokenGuide;
})();
