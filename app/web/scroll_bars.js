// Thin scroll bars in the app's look from the page's first frame: the engine's own are thick, with arrows.
// Run again in an open page, it puts the rules of the look shown now in place of the earlier ones.
(function () {
  'use strict';
  var rules = __KORVANI_SCROLL_BAR_RULES__;

  function place(root) {
    var style = document.getElementById('korvani-scroll-bars');
    if (!style) {
      style = document.createElement('style');
      style.id = 'korvani-scroll-bars';
      root.appendChild(style);
    }
    style.textContent = rules;
  }

  // At document creation the root element may not be there yet: it comes before anything is painted.
  if (document.documentElement) {
    place(document.documentElement);
    return;
  }
  new MutationObserver(function (changes, observer) {
    if (!document.documentElement) return;
    observer.disconnect();
    place(document.documentElement);
  }).observe(document, { childList: true });
})();
