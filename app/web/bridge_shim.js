// The page's way to the app's handlers: __korvaniCallHandler(name, ...args) returns a promise of the
// handler's reply. Calls made before the web channel is up wait in a queue.
(function () {
  'use strict';
  if (window.__korvaniCallHandler) return;
  var token = Date.now().toString(36) + '-' + Math.random().toString(36).slice(2);
  var queue = [];
  var pending = {};
  var nextId = 0;
  var bridge = null;
  var starting = false;

  function send(call) {
    bridge.call(token, call.id, call.name, call.args);
  }

  function define(name, value) {
    try {
      Object.defineProperty(window, name, { value: value, configurable: false, writable: false });
    } catch (e) {
      window[name] = value;
    }
  }

  define('__korvaniCallHandler', function (name) {
    var args = Array.prototype.slice.call(arguments, 1);
    return new Promise(function (resolve, reject) {
      var json;
      try {
        json = JSON.stringify(args);
      } catch (e) {
        reject(e);
        return;
      }
      var id = ++nextId;
      pending[id] = { resolve: resolve, reject: reject };
      var call = { id: id, name: String(name), args: json === undefined ? '[]' : json };
      if (bridge) send(call); else queue.push(call);
    });
  });

  function onReply(doc, id, ok, json) {
    if (doc !== token) return;
    var p = pending[id];
    if (!p) return;
    delete pending[id];
    if (!ok) {
      var message = 'handler failed';
      try { if (json && typeof JSON.parse(json) === 'string') message = JSON.parse(json); } catch (e) {}
      p.reject(new Error(message));
      return;
    }
    var value = null;
    try { value = JSON.parse(json); } catch (e) { value = null; }
    p.resolve(value);
  }

  function start() {
    if (starting || bridge) return true;
    if (typeof QWebChannel === 'undefined' || !window.qt || !window.qt.webChannelTransport) return false;
    starting = true;
    new QWebChannel(window.qt.webChannelTransport, function (channel) {
      var b = channel.objects.korvaniBridge;
      b.replied.connect(onReply);
      b.hello(token);
      bridge = b;
      define('__korvaniBridgeHello', function () { b.hello(token); });
      var waiting = queue;
      queue = [];
      waiting.forEach(send);
    });
    return true;
  }

  if (!start()) {
    var tries = 0;
    var timer = setInterval(function () {
      if (start() || ++tries > 400) clearInterval(timer);
    }, 25);
    document.addEventListener('DOMContentLoaded', start);
    window.addEventListener('load', start);
  }
})();
