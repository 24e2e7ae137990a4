  // What went wrong, on the page and once on the console: fatal when the
  // program cannot run (a file of the page missing or damaged, memory
  // refused), over the page in place of its #canvas; a notice along the
  // page's foot when it runs on without something (a press on it takes it
  // away). After a fatal one, what fails in its wake says nothing new.
  // The page's Module names the program in words (duetName: "Duet", "The
  // spectrum") and its WebAssembly file (duetProgram: "duet.wasm").
  // Written into each page (Duet's, the examples') where it is built
  // (duet_web_page, cmake/web.cmake), before any of the page's files is
  // asked for.
  (function(name, program) {
    var troubleElement = function() {
      var style = document.createElement('style');
      style.textContent = '#trouble { position: absolute; left: 0; right: 0; margin: 0; padding: 12px 20px; ' +
          'color: #fff; background: #733; font: 16px sans-serif; } ' +
          '#trouble.fatal { top: 0; bottom: 0; background: #000; color: #ccc; } #trouble.notice { bottom: 0; }';
      document.head.appendChild(style);
      var trouble = document.createElement('p');
      trouble.id = 'trouble';
      document.body.appendChild(trouble);
      return trouble;
    };
    Module.duetTrouble = function(text, fatal) {
      var trouble = document.getElementById('trouble') || troubleElement();
      if (trouble.className === 'fatal') return;
      console.error('Duet: ' + text);
      trouble.textContent = text;
      trouble.className = fatal ? 'fatal' : 'notice';
      trouble.style.display = 'block';
      if (fatal) document.getElementById('canvas').style.display = 'none';
      else trouble.onclick = function() { trouble.style.display = 'none'; };
    };
    var reload = ' Reload the page; if this stays, ';
    var programFailed = function(what) {
      what = String(what);
      Module.duetTrouble(/memory/i.test(what)
          ? name + ' could not start: the browser refused it the memory it needs (' + what + ').' + reload + 'close other tabs first.'
          : name + ' could not start: its program ' + program + ' ' + what + '.' + reload +
            'the server\'s ' + program + ' is missing or damaged.', true);
    };
    // The program fetched and compiled here, so that what fails is said
    // once, in words, and the runtime waits for good instead of failing on.
    Module.instantiateWasm = function(imports, started) {
      fetch(program).then(function(response) {
        if (!response.ok) throw new Error('could not be fetched (' + response.status + ' ' + response.statusText + ')');
        return response.arrayBuffer();
      }).then(function(bytes) {
        return WebAssembly.instantiate(bytes, imports).catch(function(e) {
          throw new Error((e instanceof RangeError ? 'was refused memory' : 'does not compile') + ' (' + e + ')');
        });
      }).then(function(result) { started(result.instance, result.module); }, function(e) { programFailed(e.message); });
      return {};
    };
    Module.onAbort = function(what) {
      Module.duetTrouble(name + ' stopped (' + what + ').' + reload + 'the page\'s files on the server are damaged.', true);
    };
    // A script that did not load (an error of its element's, seen as it goes
    // down the page), one that does not run (a syntax error: a file cut), and
    // whatever else was left uncaught.
    window.addEventListener('error', function(event) {
      var script = event.target && event.target.tagName === 'SCRIPT' ? event.target.getAttribute('src') : null;
      var file = script || (event.filename ? event.filename.replace(/.*\//, '') : '');
      if (!script && !event.message) return;
      event.preventDefault();
      Module.duetTrouble(name + ' could not start: ' + (script ? file + ' did not load' : file + ' failed (' + event.message + ')') +
          '.' + reload + 'the server\'s ' + (file || 'page') + ' is missing or damaged.', true);
    }, true);
    window.addEventListener('unhandledrejection', function(event) {
      event.preventDefault();
      Module.duetTrouble(name + ' stopped: ' + event.reason + '.' + reload + 'the page\'s files on the server are damaged.', true);
    });
  })(Module.duetName, Module.duetProgram);
