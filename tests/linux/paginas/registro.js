// Records every input event that reaches a password field: keys pressed in it, text, the
// pointer's buttons and wheel, drops. (The focus may land there by the page's own tab order, and
// the release of the Tab that moved it comes after it; neither is input.) The page's title
// carries the count ("eventos N"), which the window manager shows, so a test reads it without
// the page's help.
(function () {
  var tipos = ["keydown", "keypress", "beforeinput", "input", "change", "mousedown", "mouseup",
               "click", "dblclick", "pointerdown", "pointerup", "wheel", "paste", "drop",
               "dragenter", "contextmenu"];
  window.vigilar = function (campo) {
    tipos.forEach(function (t) {
      campo.addEventListener(t, function () { window.top.postMessage("evento", "*"); }, true);
    });
  };
  if (window.top === window) {
    var eventos = 0;
    window.addEventListener("message", function (m) {
      if (m.data !== "evento") return;
      eventos += 1;
      document.title = document.title.replace(/eventos \d+/, "eventos " + eventos);
    });
  }
})();
