// Tells the app, once per page load, that the student finished the lab: a finishing button was pressed
// or a visible heading says the work is done.
(function () {
  'use strict';
  if (window.__korvaniLabBridgeInstalled) return;
  window.__korvaniLabBridgeInstalled = true;

  var reported = false;
  window.__korvaniReportLabComplete = function (signal) {
    if (reported) return;
    reported = true;
    var f = window.__korvaniCallHandler;
    if (typeof f !== 'function') return;
    try {
      var p = f('KorvaniLabComplete', { signal: String(signal) });
      if (p && typeof p.catch === 'function') p.catch(function () {});
    } catch (e) {}
  };

  function collapsed(text) {
    return String(text || '').replace(/\s+/g, ' ').trim();
  }

  var FINISH_LABEL = /(finish(?:ed)?\s+(?:the\s+)?lab|complete\s+(?:the\s+)?lab|^\W*completed\b|lab\s+complete)/i;
  window.addEventListener('click', function (event) {
    var target = event.target;
    var button = target && target.closest ? target.closest('button, [role="button"]') : null;
    if (!button) return;
    var label = collapsed(button.textContent);
    if (FINISH_LABEL.test(label)) window.__korvaniReportLabComplete('button:' + label);
  }, true);

  var PHRASES = ['complete!', 'completed!', 'mastered!', 'well done', 'congratulations', 'finished!', 'is ready'];
  var ALL_TASKS = /all\s+\w*\s*tasks\s+(?:are\s+)?complete/i;

  function saysDone(text) {
    var lower = text.toLowerCase();
    return PHRASES.some(function (p) { return lower.indexOf(p) >= 0; }) || ALL_TASKS.test(text) ||
      text.indexOf('\uD83C\uDF89') >= 0 || text.indexOf('\uD83C\uDFC1') >= 0;
  }

  function isShown(el) {
    if (!el.isConnected || el.hidden) return false;
    var box = el.getBoundingClientRect();
    if (box.width <= 0 || box.height <= 0) return false;
    var cs = window.getComputedStyle(el);
    return cs.visibility !== 'hidden' && cs.display !== 'none' && cs.opacity !== '0';
  }

  function scan() {
    if (reported) return;
    var headings = document.querySelectorAll('h1, h2, h3, h4, #doneTitle, #completeTitle, .complete-title, .done-title');
    for (var i = 0; i < headings.length; i++) {
      var text = collapsed(headings[i].textContent);
      if (text.length <= 80 && saysDone(text) && isShown(headings[i])) {
        window.__korvaniReportLabComplete('heading:' + text);
        return;
      }
    }
  }

  var pendingScan = null;
  function scheduleScan() {
    if (reported || pendingScan) return;
    pendingScan = setTimeout(function () {
      pendingScan = null;
      scan();
    }, 300);
  }
  scheduleScan();
  new MutationObserver(scheduleScan).observe(document.documentElement, {
    childList: true, subtree: true, attributes: true, attributeFilter: ['class', 'style', 'hidden', 'aria-hidden']
  });
})();
