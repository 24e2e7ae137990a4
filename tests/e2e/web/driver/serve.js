// A static server on 127.0.0.1 for one test's page: node serve.js DIR PORT.
// Any static server serves the page; this one is here so that the tests
// need nothing but node, and it says "serving" once it listens.
'use strict';
const http = require('http'), fs = require('fs'), path = require('path');
const dir = path.resolve(process.argv[2] || '.'), port = Number(process.argv[3] || 8080);
const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
               '.data': 'application/octet-stream'};
http.createServer((request, response) => {
  const file = path.join(dir, decodeURIComponent(new URL(request.url, 'http://page').pathname));
  if (!file.startsWith(dir)) {
    response.writeHead(403);
    return response.end();
  }
  fs.readFile(file, (error, data) => {
    if (error) {
      response.writeHead(404);
      return response.end('not found');
    }
    response.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                             'Cache-Control': 'no-store'});
    response.end(data);
  });
}).listen(port, '127.0.0.1', () => console.log(`serving ${dir} on http://127.0.0.1:${port}/`));
