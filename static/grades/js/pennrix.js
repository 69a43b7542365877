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

  function cellKind(cell) {
    return Array.prototype.find.call(cell.classList, function (name) { return name !== 'cell'; });
  }

  // The entry of a cell that takes the focus: a radio group's ticked button, else its first field.
  function entryOf(cell) {
    return cell.querySelector('input[type=radio]:checked') ||
      cell.querySelector('input, select');
  }

  // A column of results is entered column by column: Tab and Enter move to the same entry of the
  // next student (Shift+Tab back), after the last student to the next kind of entry, after the
  // last kind to the save button. Enter never sends half a column; Ctrl+Enter saves it.
  function gradeColumns() {
    document.querySelectorAll('form[data-grade-column]').forEach(function (form) {
      var rows = Array.prototype.slice.call(form.querySelectorAll('tr.grade-row'));
      if (!rows.length) return;
      var kinds = Array.prototype.map.call(rows[0].querySelectorAll('.cell'), cellKind);
      var save = form.querySelector('button[type=submit]');

      function move(row, kind, step) {
        var r = rows.indexOf(row) + step;
        var k = kinds.indexOf(kind);
        if (r >= rows.length) { r = 0; k += 1; }
        if (r < 0) { r = rows.length - 1; k -= 1; }
        if (k >= kinds.length) { save.focus(); return true; }
        if (k < 0) return false;
        var cell = rows[r].querySelector('.' + kinds[k]);
        var entry = cell && entryOf(cell);
        if (!entry) return false;
        entry.focus();
        if (entry.select && entry.type !== 'checkbox') entry.select();
        return true;
      }

      form.addEventListener('keydown', function (event) {
        var target = event.target;
        if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
          event.preventDefault();
          if (form.requestSubmit) form.requestSubmit(); else form.submit();
          return;
        }
        if (event.key !== 'Enter' && event.key !== 'Tab') return;
        var cell = target.closest && target.closest('.cell');
        var row = target.closest && target.closest('tr.grade-row');
        if (!cell || !row) return;
        var step = event.key === 'Tab' && event.shiftKey ? -1 : 1;
        if (move(row, cellKind(cell), step) || event.key === 'Enter') event.preventDefault();
      });
    });
  }

  document.addEventListener('DOMContentLoaded', function () {
    autosubmit();
    gradeColumns();
  });
}());
