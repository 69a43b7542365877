// Progress page of the one-click update: asks the progress route every half second and shows the
// phase; while the program restarts it waits for the new one to answer.
(function () {
  "use strict";
  var panel = document.querySelector(".update-progress");
  if (!panel) return;
  var step = panel.querySelector(".update-step");
  var bar = panel.querySelector(".progress");
  var fill = panel.querySelector(".progress-bar");
  var errorLine = panel.querySelector(".update-error");
  var back = panel.querySelector(".update-back");
  var url = panel.getAttribute("data-progress-url");
  var restarting = false;

  function show(percent, text) {
    var value = Math.max(0, Math.min(100, Math.round(percent)));
    bar.setAttribute("aria-valuenow", String(value));
    fill.style.width = value + "%";
    step.textContent = text;
  }

  function megabytes(bytes) {
    return (bytes / 1048576).toFixed(1).replace(".", ",");
  }

  function render(record) {
    if (restarting && record.phase === "idle") {
      show(100, "Fertig: Pennrix " + record.current_version + " läuft.");
      panel.setAttribute("data-finished", "true");
      back.hidden = false;
      return true;
    }
    switch (record.phase) {
      case "download":
        var total = record.total || 0;
        show(total > 0 ? 5 + 75 * record.done / total : 5,
             "Download: " + megabytes(record.done) + (total > 0 ? " von " + megabytes(total) : "") + " MB");
        break;
      case "verify": show(82, "Prüfsumme wird geprüft …"); break;
      case "unpack": show(90, "Update wird entpackt und geprüft …"); break;
      case "restart":
        restarting = true;
        show(95, "Pennrix startet neu …");
        break;
      case "error":
        show(0, "Das Update wurde abgebrochen.");
        errorLine.textContent = record.error || "";
        errorLine.hidden = false;
        back.hidden = false;
        panel.setAttribute("data-failed", "true");
        return true;
      default:
        show(0, "Kein Update in Arbeit.");
        back.hidden = false;
        return true;
    }
    return false;
  }

  function poll() {
    fetch(url, { cache: "no-store" })
      .then(function (response) {
        if (!response.ok) throw new Error(String(response.status));
        return response.json();
      })
      .then(function (record) {
        if (!render(record)) window.setTimeout(poll, 500);
      })
      .catch(function () {
        // The program is gone for the restart: keep asking until the new one answers.
        restarting = true;
        step.textContent = "Pennrix startet neu … (bitte warten)";
        window.setTimeout(poll, 1000);
      });
  }
  poll();
})();
