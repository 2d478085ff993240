// The device sorter: each page sets `devices` ([name, kind] pairs, kind "in", "out" or "store") before
// loading this file, which lays out the guide, the devices and the three groups where the script tag stands.
// Once every device is placed, a heading with the id "doneTitle" that the page keeps hidden is shown.
(function () {
  'use strict';
  function element(tag, attributes, text) {
    var e = document.createElement(tag);
    Object.keys(attributes).forEach(function (name) { e.setAttribute(name, attributes[name]); });
    if (text) e.textContent = text;
    return e;
  }
  function say(text) {
    if (!window.speechSynthesis) return;
    window.speechSynthesis.cancel();
    window.speechSynthesis.speak(new SpeechSynthesisUtterance(text));
  }

  var guide = element('p', { id: 'guide' }, 'Pick a device, then choose whether it is an input, an output or a storage device.');
  var speak = element('button', { id: 'speak' }, '\uD83D\uDD0A Repeat the guide');
  var list = element('div', { class: 'devices' });
  devices.forEach(function (d) { list.appendChild(element('button', { 'data-kind': d[1] }, d[0])); });
  var targets = element('div', { class: 'targets' });
  [['in', 'Input'], ['out', 'Output'], ['store', 'Storage']].forEach(function (t) {
    targets.appendChild(element('button', { id: t[0] }, t[1]));
  });
  var status = element('div', { id: 'status', 'aria-live': 'polite' });
  var here = document.currentScript;
  [guide, speak, list, targets, status].forEach(function (e) { here.parentNode.insertBefore(e, here); });

  var picked = null;
  var placed = 0;
  speak.addEventListener('click', function () { say(guide.textContent); });
  list.querySelectorAll('button').forEach(function (b) {
    b.addEventListener('click', function () {
      if (b.classList.contains('placed')) return;
      picked = b;
      status.textContent = 'Where does the ' + b.textContent + ' go?';
    });
  });
  targets.querySelectorAll('button').forEach(function (target) {
    var kind = target.id;
    target.addEventListener('click', function () {
      if (!picked) return;
      if (picked.getAttribute('data-kind') === kind) {
        picked.classList.add('placed');
        placed++;
        status.textContent = 'Yes! ' + picked.textContent + ' is in the right group.';
        say(status.textContent);
        picked = null;
        if (placed === devices.length) {
          status.textContent = 'Well done! Every device is sorted.';
          var done = document.getElementById('doneTitle');
          if (done) done.hidden = false;
          say(status.textContent);
        }
      } else {
        status.textContent = 'Try again: what does the ' + picked.textContent + ' do?';
        say(status.textContent);
      }
    });
  });
})();
