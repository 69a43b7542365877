// The start page: each class card asks for its counts of students at risk, so that the page
// itself never waits for the standings of a whole school year.
(function () {
  'use strict';

  function span(text, className) {
    var element = document.createElement('span');
    element.className = className;
    element.textContent = text;
    return element;
  }

  function show(link, counts) {
    var negativ = counts.negativ + ' negativ';
    var grenzfall = counts.grenzfall + ' Grenzfall';
    link.textContent = 'Gefährdet: ';
    if (counts.negativ + counts.grenzfall === 0) {
      link.appendChild(document.createTextNode('niemand'));
    } else {
      link.appendChild(span(negativ, 'risk-count' + (counts.negativ ? ' risk risk-negativ' : '')));
      link.appendChild(document.createTextNode(' · '));
      link.appendChild(span(grenzfall, 'risk-count' + (counts.grenzfall ? ' risk risk-grenzfall' : '')));
    }
  }

  document.addEventListener('DOMContentLoaded', function () {
    document.querySelectorAll('a[data-risk-counts]').forEach(function (link) {
      fetch(link.getAttribute('data-risk-counts'), { credentials: 'same-origin' })
        .then(function (response) { return response.ok ? response.json() : null; })
        .then(function (counts) { if (counts) show(link, counts); })
        .catch(function () { /* the link to the conference page stays as it is */ });
    });
  });
}());
