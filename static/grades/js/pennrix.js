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

  document.addEventListener('DOMContentLoaded', function () {
    autosubmit();
  });
}());
