#!/usr/bin/env python3
"""The page's data package: the files of a folder, one after the other in
duet.data, and its loader duet-data.js, which says where each file lies in
the package, its SHA-256 and the package's size, followed by the page's
loader (src/web/data_loader.js), which checks what arrived against them.

Usage: pack_data.py FOLDER OUT_DIR LOADER_JS
  FOLDER     what becomes the program's /data (may be empty)
  OUT_DIR    where duet.data and duet-data.js are written
  LOADER_JS  src/web/data_loader.js
"""
import hashlib
import json
import os
import sys


def pack(folder, out_dir, loader):
    files, folders, offset = [], [], 0
    with open(os.path.join(out_dir, 'duet.data'), 'wb') as package:
        for root, dirs, names in os.walk(folder):
            dirs.sort()
            relative = os.path.relpath(root, folder)
            place = '/data' if relative == '.' else '/data/' + relative.replace(os.sep, '/')
            folders.extend(place + '/' + d for d in dirs)
            for name in sorted(names):
                with open(os.path.join(root, name), 'rb') as f:
                    data = f.read()
                package.write(data)
                files.append({'path': place + '/' + name, 'start': offset, 'end': offset + len(data),
                              'sha256': hashlib.sha256(data).hexdigest()})
                offset += len(data)
    manifest = {'package': 'duet.data', 'size': offset, 'folders': folders, 'files': files}
    with open(loader) as f:
        code = f.read()
    with open(os.path.join(out_dir, 'duet-data.js'), 'w') as out:
        out.write('// The data package duet.data, written by scripts/web/pack_data.py.\n')
        out.write('var duetDataPackage = ' + json.dumps(manifest, separators=(',', ':')) + ';\n')
        out.write(code)


if __name__ == '__main__':
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    pack(*sys.argv[1:])
