#!/usr/bin/env bash
# Checks that every include of ours points down the layers, never up or
# sideways: the application on the kit's app, on the sound player, on the
# kit's utilities and the engine's public headers; inside the engine, the
# C calls on the engine proper, on the mixer, decoding and output (which do
# not include each other), capture on output's SDL layer, on what the
# threads share. Each line of
# `layers` is a folder and the folders it may include besides its own; a
# folder of ours missing from it is an error too, so a new folder takes its
# place here. Prints each include that breaks the order; fails if any does.
# Usage: scripts/check_layers.sh (from anywhere; it reads the sources only).
set -euo pipefail
cd "$(dirname "$0")/.."

layers='
src           kit sound base audio/include
kit           sound base audio/include
sound         base audio/include
base
audio/api     audio/engine audio/mixer audio/decode audio/output audio/capture audio/shared audio/include
audio/engine  audio/mixer audio/decode audio/output audio/shared audio/include
audio/mixer   audio/shared audio/include
audio/decode  audio/shared audio/include
audio/output  audio/shared audio/include
audio/capture audio/output audio/shared audio/include
audio/shared  audio/include
audio/include
'
declare -A allowed
while read -r folder below; do
  [[ -n $folder ]] && allowed[$folder]=" $folder $below "
done <<<"$layers"

# The layer a file belongs to: its top folder, or under audio/ the folder
# below it (audio/mixer/kernels/avx2.cpp is audio/mixer's).
layer_of() {
  local path=$1
  if [[ $path == audio/* ]]; then
    path=${path#audio/}
    echo "audio/${path%%/*}"
  else
    echo "${path%%/*}"
  fi
}

# Where an include names a header of ours: the engine's files name theirs
# by their place under audio/ ("mixer/voice_mixer.h"), or the public
# header by its name; the others by the file's name alone, found in the
# including file's folder or in one of the layers' folders.
declare -A home
while IFS= read -r header; do
  home[${header##*/}]=$header
done < <(find src kit sound base audio/include -name '*.h' | sort)

failed=0
while IFS= read -r file; do
  layer=$(layer_of "$file")
  if [[ -z ${allowed[$layer]+set} ]]; then
    echo "$file: the folder $layer is not in scripts/check_layers.sh's layers"
    failed=1
    continue
  fi
  while IFS=: read -r line name; do
    target=""
    if [[ $layer == audio/* && $name == */* && -f audio/$name ]]; then
      target=audio/$name
    elif [[ -f $(dirname "$file")/$name ]]; then
      target=$(dirname "$file")/$name
    elif [[ -n ${home[$name]+set} ]]; then
      target=${home[$name]}
    fi
    if [[ -z $target ]]; then
      # Quotes name our own headers (a library's go in <>): one that names
      # none was moved or misspelt, and its layer cannot be checked.
      echo "$file:$line: includes \"$name\", which names no header of ours"
      failed=1
      continue
    fi
    below=$(layer_of "$target")
    if [[ ${allowed[$layer]} != *" $below "* ]]; then
      echo "$file:$line: includes $name ($below), which is not below $layer"
      failed=1
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
           sed -E 's/^([0-9]+):.*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1:\2/')
done < <(find src kit sound base audio -name '*.h' -o -name '*.cpp' -o -name '*.c' | sort)

if (( failed )); then
  echo "check_layers: includes that point up or sideways, or name no header of ours (see above)"
  exit 1
fi
echo "check_layers: every include points down"
