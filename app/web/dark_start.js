// The dark rendering from the page's first frame: the polish script, which comes only when loading stops,
// would otherwise follow a first paint in the page's light colours. Its rules are the polish script's.
(function () {
  'use strict';
  if (!__KORVANI_DARK__) return;

  function darken(root) {
    root.setAttribute('data-korvani-dark', 'true');
    var style = document.createElement('style');
    style.id = 'korvani-dark-start';
    style.textContent = __KORVANI_DARK_RULES__;
    root.appendChild(style);
  }

  // At document creation the root element may not be there yet: it comes before anything is painted.
  if (document.documentElement) {
    darken(document.documentElement);
    return;
  }
  new MutationObserver(function (changes, observer) {
    if (!document.documentElement) return;
    observer.disconnect();
    darken(document.documentElement);
  }).observe(document, { childList: true });
})();
