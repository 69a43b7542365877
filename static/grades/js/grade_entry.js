// Entry tables as a keyboard grid: results of an assessment and the final grades. Comfort only:
// without this script every form posts and saves the same fields.
(function () {
  'use strict';

  var SYMBOLS = ['+', '+~', '~', '~-', '-'];
  var SAVED_KEY = 'pennrix-entry-shown:';

  function each(list, fn) { Array.prototype.forEach.call(list, fn); }

  function germanNumber(value) { return String(value).replace('.', ','); }

  // "12,5", "12.5", " 7 " as a number; NaN for anything else; null when empty.
  function readNumber(text) {
    var trimmed = text.trim();
    if (trimmed === '') return null;
    if (!/^\d*([.,]\d*)?$/.test(trimmed) || trimmed === '.' || trimmed === ',') return NaN;
    return Number(trimmed.replace(',', '.'));
  }

  function cellKind(cell) {
    return Array.prototype.find.call(cell.classList, function (name) { return name !== 'cell'; });
  }

  // The entry of a cell that takes the focus: a radio group's ticked button, else its first field.
  function entryOf(cell) {
    return cell.querySelector('input[type=radio]:checked') ||
      cell.querySelector('input:not([type=hidden]), select');
  }

  function fieldsOf(root) {
    return root.querySelectorAll('input:not([type=hidden]), select');
  }

  function isChanged(field) {
    if (field.type === 'radio' || field.type === 'checkbox') return field.checked !== field.defaultChecked;
    return field.value !== fieldDefault(field);
  }

  function restore(cell) {
    each(fieldsOf(cell), function (field) {
      if (field.type === 'radio' || field.type === 'checkbox') field.checked = field.defaultChecked;
      else if (field.tagName === 'SELECT') {
        var chosen = Array.prototype.findIndex.call(field.options, function (o) { return o.defaultSelected; });
        field.selectedIndex = chosen < 0 ? 0 : chosen;
      } else field.value = field.defaultValue;
    });
  }

  // What a field or radio group holds now and what it held as rendered.
  function fieldValue(field) {
    if (field.type === 'radio') {
      var checked = field.form.querySelector('input[type=radio][name="' + field.name + '"]:checked');
      return checked ? checked.value : '';
    }
    if (field.type === 'checkbox') return field.checked ? 'on' : '';
    return field.value;
  }

  function fieldDefault(field) {
    if (field.type === 'radio') {
      var shown = Array.prototype.find.call(
        field.form.querySelectorAll('input[type=radio][name="' + field.name + '"]'),
        function (radio) { return radio.defaultChecked; });
      return shown ? shown.value : '';
    }
    if (field.type === 'checkbox') return field.defaultChecked ? 'on' : '';
    if (field.tagName === 'SELECT') {
      var chosen = Array.prototype.find.call(field.options, function (o) { return o.defaultSelected; });
      return chosen ? chosen.value : '';
    }
    return field.defaultValue;
  }

  function chooseSymbol(cell, symbol) {
    var radio = Array.prototype.find.call(cell.querySelectorAll('input[type=radio]'), function (r) {
      return r.value === symbol;
    });
    if (!radio) return;
    radio.checked = true;
    radio.focus();
  }

  function plural(count, one, many) { return count + ' ' + (count === 1 ? one : many); }

  function setupGrid(form) {
    var rows = Array.prototype.slice.call(form.querySelectorAll('tr.grade-row'));
    if (!rows.length) return;
    var kinds = Array.prototype.map.call(rows[0].querySelectorAll('.cell'), cellKind);
    var save = form.querySelector('button[type=submit]');
    var maxPoints = form.dataset.maxPoints ? Number(form.dataset.maxPoints) : null;
    var thresholds = form.dataset.thresholds ? form.dataset.thresholds.split(';').map(Number) : null;
    var submitting = false;
    var typed = { symbol: '', at: 0 };
    // Rows the server sent back with an error or a conflict hold what was typed, not what is
    // stored: they count as unsaved until the next save.
    var refused = rows.filter(function (row) { return row.classList.contains('has-error'); });

    function focusCell(row, kind) {
      var cell = row && row.querySelector('.' + kind);
      var entry = cell && entryOf(cell);
      if (!entry) return false;
      entry.focus();
      if (entry.select && entry.type === 'text') entry.select();
      return true;
    }

    // Down or up the column; Tab and Enter go on to the next kind after the last student and to
    // the save button after the last kind.
    function moveVertical(row, kind, step, wrap) {
      var r = rows.indexOf(row) + step;
      var k = kinds.indexOf(kind);
      if (r >= rows.length || r < 0) {
        if (!wrap) return true;
        r = r < 0 ? rows.length - 1 : 0;
        k += step;
      }
      if (k >= kinds.length) { save.focus(); return true; }
      if (k < 0) return false;
      return focusCell(rows[r], kinds[k]);
    }

    function moveSideways(row, kind, step) {
      for (var k = kinds.indexOf(kind) + step; k >= 0 && k < kinds.length; k += step) {
        if (focusCell(row, kinds[k])) return true;
      }
      return true;
    }

    function atEdge(field, step) {
      if (field.type !== 'text') return true;
      var end = field.value.length;
      return step < 0 ? field.selectionStart === 0 && field.selectionEnd === 0
        : field.selectionStart === end && field.selectionEnd === end;
    }

    function pointsProblem(text) {
      var points = readNumber(text);
      if (points === null) return '';
      if (isNaN(points)) return 'Keine Zahl – bitte z. B. 12,5 eingeben.';
      if (/[.,]\d{3,}/.test(text)) return 'Höchstens zwei Nachkommastellen.';
      if (maxPoints !== null && points > maxPoints) {
        return 'Mehr als ' + germanNumber(maxPoints) + ' Punkte – höchstens ' + germanNumber(maxPoints) + ' möglich.';
      }
      return '';
    }

    function generatedGrade(row) {
      var radio = row.querySelector('.cell-symbol input[type=radio]:checked');
      if (radio) return radio.dataset.grade || '';
      var input = row.querySelector('input.cell-points');
      if (!input || !thresholds) return null;
      var points = readNumber(input.value);
      if (points === null || isNaN(points)) return '';
      for (var i = 0; i < thresholds.length; i += 1) {
        if (points >= thresholds[i]) return String(i + 1);
      }
      return '5';
    }

    function isFilled(row) {
      return Array.prototype.some.call(fieldsOf(row), function (field) {
        if (field.type === 'radio') return field.checked && field.value !== '';
        if (field.type === 'checkbox') return field.checked;
        if (field.closest('.cell-comment')) return false;
        return field.value.trim() !== '';
      });
    }

    function refreshRow(row) {
      var message = row.querySelector('[data-row-message]');
      var input = row.querySelector('input.cell-points');
      var problem = input ? pointsProblem(input.value) : '';
      if (message && (problem || message.dataset.fromScript)) {
        message.textContent = problem;
        message.dataset.fromScript = problem ? '1' : '';
        row.classList.toggle('has-error', problem !== '');
        if (input) input.setAttribute('aria-invalid', problem ? 'true' : 'false');
      }
      var generated = row.querySelector('[data-generated]');
      var grade = generatedGrade(row);
      if (generated && grade !== null) generated.textContent = problem ? '' : grade;
      var percent = row.querySelector('[data-percent]');
      if (percent && input && maxPoints) {
        var points = readNumber(input.value);
        percent.textContent = problem || points === null ? '' : Math.round(points * 100 / maxPoints) + ' %';
      }
      each(row.querySelectorAll('.cell'), function (cell) {
        cell.classList.toggle('unsaved', refused.indexOf(row) >= 0 ||
          Array.prototype.some.call(fieldsOf(cell), isChanged));
      });
      refreshProposal(row);
    }

    function refreshProposal(row) {
      each(row.querySelectorAll('select[data-proposal]'), function (select) {
        var hint = select.parentNode.querySelector('.proposal');
        var differs = select.value !== '' && select.value !== select.dataset.proposal;
        select.closest('.cell').classList.toggle('differs', differs);
        if (hint) hint.textContent = 'Vorschlag ' + select.dataset.proposal + (differs ? ' – abweichend' : '');
      });
    }

    function unsavedCount() {
      return rows.reduce(function (count, row) {
        if (refused.indexOf(row) >= 0) return count + 1;
        var changed = Array.prototype.filter.call(fieldsOf(row), function (field) {
          return field.type !== 'radio' && isChanged(field);
        }).length;
        var symbol = Array.prototype.some.call(row.querySelectorAll('.cell-symbol input[type=radio]'), isChanged);
        return count + changed + (symbol ? 1 : 0);
      }, 0);
    }

    function refreshStatus() {
      var filled = form.querySelector('[data-filled]');
      if (filled) filled.textContent = rows.filter(isFilled).length + ' von ' + rows.length + ' eingetragen';
      var unsaved = form.querySelector('[data-unsaved]');
      var count = unsavedCount();
      if (unsaved) unsaved.textContent = count ? plural(count, 'ungespeicherte Änderung', 'ungespeicherte Änderungen') : '';
    }

    function refresh(row) {
      if (row) refreshRow(row); else rows.forEach(refreshRow);
      refreshStatus();
    }

    form.addEventListener('keydown', function (event) {
      var target = event.target;
      if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
        event.preventDefault();
        if (form.requestSubmit) form.requestSubmit(); else form.submit();
        return;
      }
      var cell = target.closest && target.closest('.cell');
      var row = target.closest && target.closest('tr.grade-row');
      if (!cell || !row || event.altKey || event.ctrlKey || event.metaKey) return;
      var kind = cellKind(cell);
      switch (event.key) {
        case 'Enter':
          event.preventDefault();
          moveVertical(row, kind, event.shiftKey ? -1 : 1, true);
          return;
        case 'Tab':
          if (moveVertical(row, kind, event.shiftKey ? -1 : 1, true)) event.preventDefault();
          return;
        case 'ArrowDown':
        case 'ArrowUp':
          // Never a changed value: a choice or a radio group would step to its neighbour.
          event.preventDefault();
          moveVertical(row, kind, event.key === 'ArrowDown' ? 1 : -1, false);
          return;
        case 'ArrowLeft':
        case 'ArrowRight':
          var step = event.key === 'ArrowRight' ? 1 : -1;
          if (!atEdge(target, step)) return;
          event.preventDefault();
          moveSideways(row, kind, step);
          return;
        case 'Escape':
          event.preventDefault();
          restore(cell);
          refresh(row);
          var entry = entryOf(cell);
          if (entry) entry.focus();
          return;
        default:
      }
      if (kind === 'cell-symbol') typeSymbol(event, cell, row);
    });

    // "+", "~", "-" choose a symbol; "+" then "~" (or "~" then "-") soon after give the mixed one.
    function typeSymbol(event, cell, row) {
      var key = event.key;
      if (key === 'Backspace' || key === 'Delete') {
        event.preventDefault();
        chooseSymbol(cell, '');
        refresh(row);
        return;
      }
      if (SYMBOLS.indexOf(key) < 0 && key !== ' ') return;
      if (key === ' ') return;
      event.preventDefault();
      var now = Date.now();
      var combined = typed.symbol + key;
      var symbol = now - typed.at < 1200 && typed.cell === cell && SYMBOLS.indexOf(combined) >= 0 ? combined : key;
      typed = { symbol: symbol, at: now, cell: cell };
      chooseSymbol(cell, symbol);
      refresh(row);
    }

    // Several lines pasted into one field fill the same field of the next students.
    form.addEventListener('paste', function (event) {
      var target = event.target;
      var cell = target.closest && target.closest('.cell');
      var row = target.closest && target.closest('tr.grade-row');
      if (!cell || !row || target.type !== 'text') return;
      var text = (event.clipboardData || window.clipboardData).getData('text');
      var lines = text.replace(/\r/g, '').split('\n');
      while (lines.length && lines[lines.length - 1].trim() === '') lines.pop();
      if (lines.length < 2) return;
      event.preventDefault();
      var kind = cellKind(cell);
      var start = rows.indexOf(row);
      lines.forEach(function (line, offset) {
        var target_row = rows[start + offset];
        var field = target_row && target_row.querySelector('.' + kind + ' input[type=text]');
        if (!field) return;
        field.value = line.split('\t')[0].trim();
        refreshRow(target_row);
      });
      refreshStatus();
    });

    form.addEventListener('input', function (event) {
      refresh(event.target.closest && event.target.closest('tr.grade-row'));
    });
    form.addEventListener('change', function (event) {
      refresh(event.target.closest && event.target.closest('tr.grade-row'));
    });

    form.addEventListener('submit', function () {
      submitting = true;
      var shown = {};
      each(fieldsOf(form), function (field) {
        if (field.name) shown[field.name] = fieldDefault(field);
      });
      try { sessionStorage.setItem(savedKey(form), JSON.stringify(shown)); } catch (e) { /* storage refused */ }
    });

    window.addEventListener('beforeunload', function (event) {
      if (submitting || unsavedCount() === 0) return;
      event.preventDefault();
      event.returnValue = '';
    });

    var fill = form.querySelector('[data-fill-proposals]');
    if (fill) {
      fill.hidden = false;
      fill.addEventListener('click', function () {
        each(form.querySelectorAll('select[data-proposal]'), function (select) {
          if (select.value === '') select.value = select.dataset.proposal;
        });
        refresh();
      });
    }

    if (markSaved(form)) repeatSavedMessage(form);
    refresh();
    return { rows: rows, kinds: kinds, focusCell: focusCell };
  }

  // The workspace and the grade page share the key of an assessment's column: a save on one
  // may lead to the other.
  function savedKey(form) { return SAVED_KEY + (form.dataset.entryKey || location.pathname); }

  // After a save the cells whose value changed are marked once.
  function markSaved(form) {
    var key = savedKey(form);
    var stored;
    try { stored = sessionStorage.getItem(key); sessionStorage.removeItem(key); } catch (e) { return; }
    if (!stored || !document.querySelector('.message-success')) return false;
    var shown = JSON.parse(stored);
    each(fieldsOf(form), function (field) {
      if (field.name in shown && shown[field.name] !== fieldValue(field)) {
        var cell = field.closest('.cell');
        if (cell) cell.classList.add('just-saved');
      }
    });
    return true;
  }

  // The page opens at the entry, below the messages: the save's message is repeated beside it.
  function repeatSavedMessage(form) {
    var status = form.querySelector('.entry-status');
    if (!status) return;
    var note = document.createElement('span');
    note.className = 'entry-saved';
    note.textContent = document.querySelector('.message-success').textContent.trim();
    status.appendChild(note);
  }

  // Opening an assessment lands in its entry: the header row in view, the first row with an
  // error or else the first empty field focused.
  function land(grid, form) {
    var section = form.closest('#eintragen') || form;
    if (!section.closest('.grade-entry, .matrix-layout')) return;
    var first = grid.rows.find(function (row) { return row.classList.contains('has-error'); }) ||
      grid.rows.find(function (row) {
        var entry = entryOf(row.querySelector('.' + grid.kinds[0]));
        return entry && (entry.type === 'radio' ? entry.value === '' : entry.value === '');
      }) || grid.rows[0];
    section.scrollIntoView({ block: 'start' });
    var entry = entryOf(first.querySelector('.' + grid.kinds[0]));
    if (entry) entry.focus({ preventScroll: true });
  }

  document.addEventListener('DOMContentLoaded', function () {
    each(document.querySelectorAll('form[data-grade-column], form[data-final-grades]'), function (form) {
      var grid = setupGrid(form);
      if (grid && form.hasAttribute('data-grade-column')) land(grid, form);
    });
  });
}());
