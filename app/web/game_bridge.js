// Reports each play of a mini-game to the app once its end screen shows, under its own session id.
(function () {
  'use strict';
  if (window.__korvaniGameBridgeInstalled) return;
  window.__korvaniGameBridgeInstalled = true;
/*KORVANI_GAME_CONSTANTS*/

  function send(payload) {
    var f = window.__korvaniCallHandler;
    if (typeof f !== 'function') return;
    try {
      var p = f('KorvaniGameResult', payload);
      if (p && typeof p.catch === 'function') p.catch(function () {});
    } catch (e) {}
  }

  function newSessionId() {
    return Date.now() + '-' + Math.random().toString(36).slice(2, 10);
  }

  var visit = { sessionId: newSessionId(), correct: 0, wrong: 0, reported: false };
  var endShown = false;

  function textOf(id) {
    var el = document.getElementById(id);
    return el ? el.textContent || '' : '';
  }

  function firstWhole(text) {
    var m = /-?\d+/.exec(text || '');
    return m ? parseInt(m[0], 10) : null;
  }

  function firstRatio(text) {
    var m = /(\d+)\s*\/\s*(\d+)/.exec(text || '');
    return m ? { correct: parseInt(m[1], 10), total: parseInt(m[2], 10) } : null;
  }

  function sameForAll(correct, total) {
    var out = {};
    conceptIds.forEach(function (id) { out[id] = { correct: correct, total: total }; });
    return out;
  }

  function result(v) {
    var score = Math.max(0, firstWhole(textOf('finalScore')) || 0);
    var r = { sessionId: v.sessionId, score: score, pointsEarned: score, pointsLost: 0, correct: 0, total: 0, concepts: {} };
    var rows, i, ratio;
    if (kind === 'sort') {
      r.correct = v.correct;
      r.total = v.correct + v.wrong;
      r.pointsLost = v.wrong * wrongPenalty;
      r.concepts = sameForAll(r.correct, r.total);
    } else if (kind === 'deviceMission') {
      if (r.score === 0) {
        var m = /(-?\d+)\s*points/i.exec(textOf('resultMessage'));
        if (m) r.score = r.pointsEarned = Math.max(0, parseInt(m[1], 10));
      }
      rows = document.querySelectorAll('#masteryGrid .mastery strong');
      var ratios = [];
      for (i = 0; i < rows.length; i++) {
        ratio = firstRatio(rows[i].textContent);
        if (ratio) ratios.push(ratio);
      }
      if (ratios.length) {
        ratios.forEach(function (q, index) {
          r.correct += q.correct;
          r.total += q.total;
          if (index < conceptIds.length) r.concepts[conceptIds[index]] = q;
        });
      } else {
        var accuracy = parseFloat((/-?\d+(?:\.\d+)?/.exec(textOf('finalAccuracy')) || ['0'])[0]);
        r.total = 14;
        r.correct = Math.round(accuracy * 14 / 100);
        r.concepts = sameForAll(r.correct, r.total);
      }
      r.pointsLost = Math.max(0, r.total - r.correct) * wrongPenalty;
    } else if (kind === 'memoryMatch') {
      rows = document.querySelectorAll('#memoryBreakdown [data-concept]');
      var found = false;
      for (i = 0; i < rows.length; i++) {
        ratio = firstRatio(rows[i].textContent);
        if (!ratio) continue;
        found = true;
        r.correct += ratio.correct;
        r.total += ratio.total;
        var id = rows[i].getAttribute('data-concept');
        var before = r.concepts[id] || { correct: 0, total: 0 };
        r.concepts[id] = { correct: before.correct + ratio.correct, total: before.total + ratio.total };
      }
      if (!found) {
        r.correct = score;
        r.total = Math.max(score, 1);
        r.concepts = sameForAll(r.correct, r.total);
      }
    } else {
      r.correct = score;
      r.total = Math.max(score, 1);
      r.concepts = sameForAll(r.correct, r.total);
    }
    return r;
  }

  function watchEndScreen() {
    var end = document.getElementById('endScreen');
    var shown = !!(end && end.classList.contains('active'));
    if (shown && !visit.reported) {
      visit.reported = true;
      var current = visit;
      setTimeout(function () { send(result(current)); }, 150);
    } else if (!shown && endShown) {
      visit = { sessionId: newSessionId(), correct: 0, wrong: 0, reported: false };
    }
    endShown = shown;
  }

  function countVerdict(card) {
    var cl = card.classList;
    var mark = card.getAttribute('data-korvani-result');
    if (cl.contains('flash-correct')) {
      if (mark !== 'correct') { visit.correct++; card.setAttribute('data-korvani-result', 'correct'); }
    } else if (cl.contains('flash-wrong')) {
      if (mark !== 'wrong') { visit.wrong++; card.setAttribute('data-korvani-result', 'wrong'); }
    } else if (mark) {
      card.removeAttribute('data-korvani-result');
    }
  }

  new MutationObserver(function (changes) {
    changes.forEach(function (change) {
      if (change.type === 'attributes' && change.target.classList && change.target.classList.contains('term-card'))
        countVerdict(change.target);
    });
    watchEndScreen();
  }).observe(document.documentElement, { attributes: true, attributeFilter: ['class'], childList: true, subtree: true });
  watchEndScreen();

  setTimeout(function () {
    var m = /(?:your\s+)?best(?:\s+operation)?\s+score(?:\s+on\s+this\s+device)?\s*:\s*(\d+)/i.exec(textOf('bestRow'));
    var best = m ? parseInt(m[1], 10) : 0;
    if (best > 0) {
      send({ sessionId: 'legacy-best-v1', score: best, pointsEarned: best, pointsLost: 0, correct: 0, total: 0,
             concepts: {}, legacyImport: true });
    }
  }, 250);
})();
