// A static file server for the web build on a loopback port, used by the
// browser tests and the page benchmark. onSent is given the size of each
// file body sent, so a caller can count what the page loads. With `prefix`
// the build is served under that path of the site only ("/sub/"), as on a
// shared host; `port` asks for a given port, to serve again where a page
// was served before.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const kTypes = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png',
};

export function serve(root, onSent = () => {}, { prefix = '/', port = 0 } = {}) {
  const server = http.createServer((request, response) => {
    const name = new URL(request.url, 'http://localhost').pathname;
    if (!name.startsWith(prefix)) {
      response.writeHead(404);
      response.end();
      return;
    }
    const inside = '/' + name.slice(prefix.length);
    const file = path.join(root, inside === '/' ? 'index.html' : path.normalize(inside));
    fs.readFile(file, (error, body) => {
      if (error) {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream' });
      onSent(body.length);
      response.end(body);
    });
  });
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve(server)));
}

// Stops serving at once, open connections too.
export function stop(server) {
  return new Promise((resolve) => {
    server.close(() => resolve());
    server.closeAllConnections();
  });
}
