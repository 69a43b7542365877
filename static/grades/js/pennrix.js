// Comfort only: every page works without this script.
(function () {
  'use strict';

  // Selects marked data-autosubmit show their choice at once (the button stays for keyboards
  // without scripts).
  function autosubmit() {
    document.querySelectorAll('select[data-autosubmit]').forEach(function (select) {
      select.addEventListener('change', function () { select.form.submit(); });
    });
  }

  // A table wider than its box shows a shadow at the edge where more columns wait.
  function scrollHints() {
    document.querySelectorAll('.table-scroll').forEach(function (box) {
      function update() {
        var rest = box.scrollWidth - box.clientWidth - box.scrollLeft;
        box.classList.toggle('more-right', rest > 1);
      }
      box.addEventListener('scroll', update, { passive: true });
      window.addEventListener('resize', update);
      update();
    });
  }

  document.addEventListener('DOMContentLoaded', function () {
    autosubmit();
    scrollHints();
  });
}());
