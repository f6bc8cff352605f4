'use strict';
// "Eigene Level": the list of the player's own levels with download, link
// and delete, and the upload of level files. What changes here counts from
// the game's next start, as the sound choice does.
const quaderrollenLevelsPanel = (function () {
  const panel = document.getElementById('levels');
  const list = document.getElementById('levels-list');
  const status = document.getElementById('levels-status');
  const upload = document.getElementById('levels-file');
  const toggle = document.getElementById('levels-button');
  let moduleOf = null;  // the module of the run on the page, as a promise

  function say(text) {
    status.textContent = text;
  }

  function download(name) {
    const blob = new Blob([quaderrollenLevels.text(name) || ''], { type: 'application/octet-stream' });
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
  }

  function share(name) {
    moduleOf().then(function (module) {
      const hash = quaderrollenLevels.linkOf(module, name);
      if (!hash) {
        say('„' + name + '“ hat Felder, die kein Link trägt (nur die Codes 0 bis 4).');
        return;
      }
      const address = location.href.replace(/[?#].*$/, '') + hash;
      status.textContent = '';
      const field = document.createElement('input');
      field.readOnly = true;
      field.value = address;
      field.id = 'levels-link';
      status.append('Link zu „' + name + '“: ', field);
      field.select();
      if (navigator.clipboard) navigator.clipboard.writeText(address).catch(function () {});
    });
  }

  function button(label, action) {
    const b = document.createElement('button');
    b.type = 'button';
    b.textContent = label;
    b.addEventListener('click', action);
    return b;
  }

  function show() {
    list.textContent = '';
    const names = quaderrollenLevels.names();
    if (names.length === 0) {
      const empty = document.createElement('li');
      empty.textContent = 'Noch keine eigenen Level.';
      list.appendChild(empty);
    }
    for (const name of names) {
      const item = document.createElement('li');
      item.dataset.name = name;
      const label = document.createElement('span');
      label.textContent = name;
      item.append(label,
        button('Herunterladen', function () { download(name); }),
        button('Link', function () { share(name); }),
        button('Löschen', function () {
          quaderrollenLevels.remove(name);
          say('„' + name + '“ gelöscht; ab dem nächsten Start gilt wieder das mitgelieferte Level, falls es eines gibt.');
          show();
        }));
      list.appendChild(item);
    }
  }

  upload.addEventListener('change', function () {
    const file = upload.files[0];
    upload.value = '';
    if (!file) return;
    Promise.all([file.arrayBuffer(), moduleOf()]).then(function ([buffer, module]) {
      const name = quaderrollenLevels.nameFor(file.name);
      const level = quaderrollenLevels.fromFile(module, new Uint8Array(buffer));
      if (level.problem) {
        say('„' + file.name + '“ ist kein spielbares Level: ' + level.problem);
        return;
      }
      try {
        quaderrollenLevels.store(name, level.text);
      } catch (e) {
        say('Der Browser kann das Level nicht speichern.');
        return;
      }
      say('„' + file.name + '“ ist jetzt das Level „' + name + '“, ab dem nächsten Start.');
      show();
    }, function () {
      say('Die Datei konnte nicht gelesen werden.');
    });
  });

  function open(shown) {
    panel.hidden = !shown;
    toggle.setAttribute('aria-expanded', shown ? 'true' : 'false');
    if (shown) {
      say('');
      show();
    }
  }

  toggle.addEventListener('click', function () {
    open(panel.hidden);
    toggle.blur();
  });
  document.getElementById('levels-close').addEventListener('click', function () { open(false); });
  document.getElementById('levels-upload').addEventListener('click', function () { upload.click(); });
  // Another tab's changes show here too.
  window.addEventListener('storage', function () { if (!panel.hidden) show(); });

  return {
    attach: function (currentModule) { moduleOf = currentModule; },
    // Keys typed in the panel are the panel's, not the game's.
    holdsFocus: function () { return !panel.hidden && panel.contains(document.activeElement); },
    isOpen: function () { return !panel.hidden; },
  };
})();
