// Routes the page's speech synthesis to the app's narrator and lights up the words being read.
(function () {
  'use strict';
  if (window.__korvaniSpeechBridged) return;
  window.__korvaniSpeechBridged = true;
  if (window.__korvaniVoiceMuted === undefined) window.__korvaniVoiceMuted = false;

  var WORD = /[A-Za-z0-9]+/g;
  var SKIP = { SCRIPT: 1, STYLE: 1, NOSCRIPT: 1, TEXTAREA: 1, INPUT: 1, SELECT: 1, OPTION: 1, svg: 1, SVG: 1, CANVAS: 1 };

  function callHandler(name) {
    var f = window.__korvaniCallHandler;
    if (typeof f !== 'function') return Promise.reject(new Error('no bridge'));
    try {
      return Promise.resolve(f.apply(null, arguments));
    } catch (e) {
      return Promise.reject(e);
    }
  }

  function fire(utterance, type) {
    var event = { type: type, utterance: utterance, target: utterance, charIndex: 0, elapsedTime: 0 };
    var handler = utterance['on' + type];
    try { if (typeof handler === 'function') handler.call(utterance, event); } catch (e) {}
    var list = (utterance.__listeners && utterance.__listeners[type]) || [];
    list.slice().forEach(function (fn) { try { fn.call(utterance, event); } catch (e) {} });
  }

  function KorvaniUtterance(text) {
    this.text = text === undefined || text === null ? '' : String(text);
    this.lang = 'en-US';
    this.rate = 1;
    this.pitch = 1;
    this.volume = 1;
    this.voice = null;
    this.onstart = null;
    this.onend = null;
    this.onerror = null;
    this.onboundary = null;
  }
  KorvaniUtterance.prototype.addEventListener = function (type, fn) {
    if (typeof fn !== 'function') return;
    var all = this.__listeners || (this.__listeners = {});
    (all[type] || (all[type] = [])).push(fn);
  };
  KorvaniUtterance.prototype.removeEventListener = function (type, fn) {
    var list = this.__listeners && this.__listeners[type];
    if (list) this.__listeners[type] = list.filter(function (f) { return f !== fn; });
  };

  // ---- read-along highlight ----
  var highlight = null;

  function tokenize(text) {
    var out = [];
    var m;
    WORD.lastIndex = 0;
    while ((m = WORD.exec(text))) out.push({ word: m[0].toLowerCase(), offset: m.index });
    return out;
  }

  function textNodesOf(root) {
    var out = [];
    (function walk(node) {
      for (var c = node.firstChild; c; c = c.nextSibling) {
        if (c.nodeType === 3) out.push(c);
        else if (c.nodeType === 1 && !SKIP[c.nodeName] && !(c.id && c.id.indexOf('korvani-') === 0)) walk(c);
      }
    })(root);
    return out;
  }

  function wordsOf(el) {
    var out = [];
    textNodesOf(el).forEach(function (n) {
      tokenize(n.data).forEach(function (t) { out.push(t.word); });
    });
    return out;
  }

  function isVisible(el) {
    if (!el.getClientRects().length) return false;
    var cs = window.getComputedStyle(el);
    return cs.visibility !== 'hidden' && cs.display !== 'none' && cs.opacity !== '0';
  }

  function indexOfRun(spoken, run, from) {
    for (var i = from; i + run.length <= spoken.length; i++) {
      var j = 0;
      while (j < run.length && spoken[i + j] === run[j]) j++;
      if (j === run.length) return i;
    }
    return -1;
  }

  function findCandidates(spoken) {
    var found = [];
    var cursor = 0;
    function visit(el) {
      if (SKIP[el.nodeName] || (el.id && el.id.indexOf('korvani-') === 0)) return;
      var words = wordsOf(el);
      if (!words.length || !isVisible(el)) return;
      if (words.length >= 3 && words.length <= spoken.length) {
        var at = indexOfRun(spoken, words, cursor);
        if (at < 0) at = indexOfRun(spoken, words, 0);
        if (at >= 0) {
          found.push({ el: el, start: at, length: words.length });
          cursor = at + words.length;
          return;
        }
      }
      for (var c = el.firstElementChild; c; c = c.nextElementSibling) visit(c);
    }
    for (var c = document.body.firstElementChild; c; c = c.nextElementSibling) visit(c);
    return found;
  }

  function keepLongest(candidates) {
    candidates.sort(function (a, b) { return b.length - a.length; });
    var taken = [];
    return candidates.filter(function (c) {
      for (var k = c.start; k < c.start + c.length; k++) if (taken[k]) return false;
      for (k = c.start; k < c.start + c.length; k++) taken[k] = true;
      return true;
    });
  }

  function addStyle() {
    if (document.getElementById('korvani-readalong-style')) return;
    var style = document.createElement('style');
    style.id = 'korvani-readalong-style';
    style.textContent =
      'korvani-w, korvani-wrap { display: inline; }' +
      'korvani-w { border-radius: 3px; }' +
      'korvani-w[data-korvani-state="on"] { background: #ffd54f; color: #4e2c00; box-shadow: 0 0 0 1px #ffb300; }';
    (document.head || document.documentElement).appendChild(style);
  }

  function wrapTextNode(node, state, position) {
    var text = node.data;
    var wrap = document.createElement('korvani-wrap');
    var last = 0;
    var m;
    WORD.lastIndex = 0;
    while ((m = WORD.exec(text))) {
      if (m.index > last) wrap.appendChild(document.createTextNode(text.slice(last, m.index)));
      var word = document.createElement('korvani-w');
      word.textContent = m[0];
      word.setAttribute('data-korvani-index', String(position));
      state.words[position] = word;
      position++;
      wrap.appendChild(word);
      last = m.index + m[0].length;
    }
    if (last < text.length) wrap.appendChild(document.createTextNode(text.slice(last)));
    node.parentNode.replaceChild(wrap, node);
    state.wraps.push(wrap);
    return position;
  }

  function stopTimer(state) {
    if (state && state.timer) {
      clearInterval(state.timer);
      state.timer = null;
    }
  }

  function clearHighlight() {
    var state = highlight;
    highlight = null;
    if (!state) return;
    stopTimer(state);
    state.wraps.forEach(function (wrap) {
      if (wrap.parentNode) wrap.parentNode.replaceChild(document.createTextNode(wrap.textContent), wrap);
    });
  }

  function beginHighlight(id, text) {
    clearHighlight();
    if (typeof window.beginNarrate === 'function' || document.querySelector('.nw')) return;
    var tokens = tokenize(text);
    if (tokens.length < 3 || !document.body) return;
    var spoken = tokens.map(function (t) { return t.word; });
    var state = { id: id, tokens: tokens, words: [], wraps: [], timer: null };
    try {
      var kept = keepLongest(findCandidates(spoken));
      if (!kept.length) return;
      addStyle();
      highlight = state;
      kept.forEach(function (c) {
        var position = c.start;
        textNodesOf(c.el).forEach(function (node) { position = wrapTextNode(node, state, position); });
      });
    } catch (e) {
      highlight = state;
      clearHighlight();
    }
  }

  function lightBelow(state, count) {
    for (var k = 0; k < count; k++) {
      var word = state.words[k];
      if (word && word.getAttribute('data-korvani-state') !== 'on') word.setAttribute('data-korvani-state', 'on');
    }
  }

  window.__korvaniSpeechMark = function (id, start, end, msPerChar) {
    var state = highlight;
    if (!state || state.id !== id) return;
    stopTimer(state);
    var first = 0;
    var stop = 0;
    state.tokens.forEach(function (t) {
      if (t.offset < start) first++;
      if (t.offset < end) stop++;
    });
    var lit = Math.min(stop, first + 1);
    lightBelow(state, lit);
    if (lit >= stop) return;
    var every = Math.max(90, (end - start) * msPerChar / Math.max(1, stop - first));
    state.timer = setInterval(function () {
      lit++;
      lightBelow(state, lit);
      if (lit >= stop) stopTimer(state);
    }, every);
  };

  // ---- the bridged synthesis ----
  var pending = {};
  var pendingCount = 0;
  var counter = 0;

  var synthesis = {
    speaking: false,
    pending: false,
    paused: false,
    onvoiceschanged: null,
    getVoices: function () { return []; },
    pause: function () {},
    resume: function () {},
    addEventListener: function () {},
    removeEventListener: function () {},
    speak: function (utterance) {
      if (!utterance) return;
      var text = utterance.text === undefined || utterance.text === null ? '' : String(utterance.text);
      if (window.__korvaniVoiceMuted || !text || typeof window.__korvaniCallHandler !== 'function') {
        fire(utterance, 'end');
        return;
      }
      synthesis.speaking = true;
      fire(utterance, 'start');
      var id = ++counter;
      pending[id] = utterance;
      pendingCount++;
      beginHighlight(id, text);
      callHandler('KorvaniSpeak', text, id).catch(function () { finish(id); });
    },
    cancel: function () {
      clearHighlight();
      synthesis.speaking = false;
      callHandler('KorvaniSpeakCancel').catch(function () {});
    }
  };

  function finish(id) {
    var utterance = pending[id];
    if (!utterance) return;
    delete pending[id];
    pendingCount--;
    if (highlight && highlight.id === id) clearHighlight();
    if (pendingCount === 0) synthesis.speaking = false;
    fire(utterance, 'end');
  }
  window.__korvaniSpeechEnded = finish;

  function install(name, value) {
    try {
      Object.defineProperty(window, name, { value: value, configurable: true, writable: true, enumerable: true });
    } catch (e) {
      window[name] = value;
    }
  }
  install('speechSynthesis', synthesis);
  install('SpeechSynthesisUtterance', KorvaniUtterance);
})();
