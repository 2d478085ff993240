// A game of rounds for the mini-game pages: each page sets `concepts` ([id, label] pairs), `rounds` and
// `secondsPerRound` (0: no clock) before loading this file. A round is a pick (one answer) or an order
// (every option tapped in its listed order). The end screen shows the final score and, per concept,
// "label: right / asked", which is what the app reads when the end screen appears.
var state, timer = null;
function sound(name) {
  if (window.__korvaniCallHandler) window.__korvaniCallHandler('KorvaniPlaySound', name).catch(function () {});
}
function shuffled(list) { return list.slice().sort(function () { return Math.random() - 0.5; }); }
function stopClock() { if (timer) { clearInterval(timer); timer = null; } document.getElementById('clock').textContent = ''; }
function start() {
  state = { at: 0, score: 0, tally: {}, order: shuffled(rounds) };
  concepts.forEach(function (c) { state.tally[c[0]] = { correct: 0, total: 0 }; });
  document.getElementById('rounds').textContent = rounds.length;
  document.getElementById('score').textContent = '0';
  document.getElementById('endScreen').classList.remove('active');
  document.getElementById('play').hidden = false;
  show();
}
function settle(ok, text) {
  stopClock();
  var r = state.order[state.at];
  state.tally[r.concept].total++;
  if (ok) { state.tally[r.concept].correct++; state.score += 10; sound('match'); } else { sound('wrong'); }
  document.getElementById('score').textContent = state.score;
  document.getElementById('feedback').textContent = (ok ? 'Correct! ' : 'Not this time. ') + text;
  document.querySelectorAll('#choices button').forEach(function (b) { b.disabled = true; });
  document.getElementById('next').hidden = false;
}
function show() {
  var r = state.order[state.at];
  document.getElementById('round').textContent = state.at + 1;
  document.getElementById('prompt').textContent = r.prompt;
  document.getElementById('feedback').textContent = '';
  document.getElementById('next').hidden = true;
  var box = document.getElementById('choices');
  box.textContent = '';
  var next = 0;
  shuffled(r.options).forEach(function (option) {
    var b = document.createElement('button');
    b.textContent = option;
    b.addEventListener('click', function () {
      if (r.order) {
        if (option === r.options[next]) {
          b.classList.add('right', 'done');
          b.disabled = true;
          next++;
          if (next === r.options.length) settle(true, r.why);
        } else {
          b.classList.add('wrong');
          settle(false, 'The order is: ' + r.options.join(' → ') + '. ' + r.why);
        }
        return;
      }
      var ok = option === r.answer;
      b.classList.add(ok ? 'right' : 'wrong');
      settle(ok, ok ? r.why : 'The answer is ' + r.answer + '. ' + r.why);
    });
    box.appendChild(b);
  });
  if (secondsPerRound > 0) {
    var left = secondsPerRound;
    document.getElementById('clock').textContent = '⏱ ' + left + ' s';
    timer = setInterval(function () {
      left--;
      document.getElementById('clock').textContent = '⏱ ' + left + ' s';
      if (left <= 0) settle(false, 'Time ran out. ' + (r.answer ? 'The answer is ' + r.answer + '. ' : '') + r.why);
    }, 1000);
  }
}
function finish() {
  document.getElementById('play').hidden = true;
  document.getElementById('finalScore').textContent = state.score;
  var list = document.getElementById('memoryBreakdown');
  list.textContent = '';
  concepts.forEach(function (c) {
    var t = state.tally[c[0]];
    if (t.total === 0) return;
    var li = document.createElement('li');
    li.setAttribute('data-concept', c[0]);
    li.textContent = c[1] + ': ' + t.correct + ' / ' + t.total;
    list.appendChild(li);
  });
  sound('win');
  document.getElementById('endScreen').classList.add('active');
}
document.getElementById('next').addEventListener('click', function () {
  state.at++;
  if (state.at < state.order.length) show(); else finish();
});
document.getElementById('playAgain').addEventListener('click', start);
start();
