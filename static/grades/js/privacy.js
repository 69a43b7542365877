// The privacy screen's key (Alt+S) and button switch at once, without reloading; the session
// remembers the choice through the same link the button is without scripts.
(function () {
  'use strict';

  function toggle(link) {
    var on = !document.body.classList.contains('privacy-on');
    document.body.classList.toggle('privacy-on', on);
    link.setAttribute('aria-pressed', on ? 'true' : 'false');
    var url = new URL(link.href, window.location.href);
    url.searchParams.set('an', on ? '1' : '0');
    url.searchParams.set('js', '1');
    fetch(url.toString(), { credentials: 'same-origin' }).catch(function () {});
    // Without the script the link would switch the other way next time.
    url.searchParams.set('an', on ? '0' : '1');
    url.searchParams.delete('js');
    link.href = url.toString();
  }

  document.addEventListener('DOMContentLoaded', function () {
    var link = document.querySelector('.privacy-toggle');
    if (!link) return;
    link.addEventListener('click', function (event) {
      event.preventDefault();
      toggle(link);
    });
    document.addEventListener('keydown', function (event) {
      // The key, not the character: on a Mac, Option+S types a letter of its own.
      if (event.altKey && !event.ctrlKey && !event.metaKey && event.code === 'KeyS') {
        event.preventDefault();
        toggle(link);
      }
    });
  });
}());
