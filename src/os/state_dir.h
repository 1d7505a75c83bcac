// The user's state folder for a show started from the desktop, where the current folder is the
// home folder and Error.log must not land in it.
#pragma once
#include <cstddef>

// Makes $XDG_STATE_HOME/three (or $HOME/.local/state/three when XDG_STATE_HOME is unset, empty
// or relative) the current folder, creating it and any missing parents with mode 0700; folders
// that exist keep their mode. Returns false with a one-line reason in error (always terminated)
// when the folder cannot be found, made or entered; the current folder is then unchanged.
bool use_state_folder(char* error, std::size_t error_size);
