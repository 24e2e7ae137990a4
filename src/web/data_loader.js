// The page's loader of its data package (duetDataPackage above, written
// with it): fetches duet.data at once and checks it whole, by its size
// and, where the page has crypto.subtle (a secure context: https, or
// localhost), by each file's SHA-256; elsewhere by the size alone, which
// it says once on the console. Before the program starts it puts into
// /data the files that arrived whole. One that did not is left out, so
// the program says it could not load it, as the desktop does for a file
// that is not there, and runs on; the page says what went wrong
// (Module.duetTrouble, page_trouble.js).
(function(manifest) {
  // The program as the page names it (Module.duetName, page_trouble.js).
  var program = Module.duetName || 'Duet';
  var subtle = window.crypto && window.crypto.subtle;
  var hex = function(digest) {
    return Array.prototype.map.call(new Uint8Array(digest), function(b) { return (b + 0x100).toString(16).slice(1); }).join('');
  };
  // Each file, with whether it arrived whole.
  var check = function(bytes) {
    return Promise.all(manifest.files.map(function(file) {
      if (file.end > bytes.byteLength) return {file: file, whole: false};
      if (!subtle) return {file: file, whole: true};
      return subtle.digest('SHA-256', new Uint8Array(bytes, file.start, file.end - file.start)).then(function(digest) {
        return {file: file, whole: hex(digest) === file.sha256};
      });
    }));
  };
  var what = function(bytes) {
    if (!bytes) return 'could not be fetched';
    if (bytes.byteLength < manifest.size) return 'arrived cut short (' + bytes.byteLength + ' of ' + manifest.size + ' bytes)';
    if (bytes.byteLength > manifest.size) return 'is ' + bytes.byteLength + ' bytes, not ' + manifest.size;
    return 'is damaged';
  };
  var fetched = fetch(manifest.package).then(function(response) {
    if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
    return response.arrayBuffer();
  });
  var checked = fetched.then(function(bytes) {
    if (!subtle && manifest.files.length) {
      console.warn('Duet: ' + manifest.package + ' checked by its size alone (no crypto.subtle: not a secure context)');
    }
    return check(bytes).then(function(files) { return {bytes: bytes, files: files}; });
  }, function(e) {
    return {bytes: null, why: e.message, files: manifest.files.map(function(file) { return {file: file, whole: false}; })};
  });
  var place = function(result) {
    Module.FS_createPath('/', 'data', true, true);
    manifest.folders.forEach(function(folder) { Module.FS_createPath('/', folder.slice(1), true, true); });
    var missing = [];
    result.files.forEach(function(entry) {
      var file = entry.file, cut = file.path.lastIndexOf('/');
      if (!entry.whole) return missing.push(file.path.slice(cut + 1));
      var data = new Uint8Array(result.bytes, file.start, file.end - file.start);
      Module.FS_createDataFile(file.path.slice(0, cut), file.path.slice(cut + 1), data, true, true, true);
    });
    if (!missing.length && result.bytes && result.bytes.byteLength === manifest.size) return;
    var trouble = 'The samples\' package ' + manifest.package + ' ' + what(result.bytes) +
        (result.why ? ' (' + result.why + ')' : '') + (missing.length ? ': ' + program + ' runs without ' + missing.join(', ') : '') +
        '. Reload the page; if this stays, the server\'s ' + manifest.package + ' is missing or incomplete.';
    if (Module.duetTrouble) Module.duetTrouble(trouble, false);
    else console.error('Duet: ' + trouble);
  };
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function() {
    Module.addRunDependency('duet-data');
    checked.then(place).catch(function(e) {
      var trouble = 'The samples could not be placed (' + e + '). Reload the page.';
      if (Module.duetTrouble) Module.duetTrouble(trouble, false);
      else console.error('Duet: ' + trouble);
    }).then(function() { Module.removeRunDependency('duet-data'); });
  });
})(duetDataPackage);
