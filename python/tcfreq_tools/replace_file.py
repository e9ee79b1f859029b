"""A file the tools write is replaced whole or not at all: written to a temporary beside it and renamed over it
once complete, so that a full disc, a file-size limit or an interrupt leaves the earlier file byte for byte (or no
file) and never one cut short. The message of a failure names the file."""

import os
import tempfile

from .results import ResultError


def replace_file(path, write, mode="w", **open_args):
    """Calls write(f) on a temporary file beside path, opened with mode ("w" or "wb") and open_args, and renames
    it to path when write returns; an existing file's permissions are kept. A failure raises ResultError naming
    path, with the temporary removed."""
    path = os.fspath(path)
    folder, name = os.path.split(os.path.abspath(path))
    existed = os.path.exists(path)
    try:
        descriptor, temporary = tempfile.mkstemp(prefix=f".{name}.", suffix=".tmp", dir=folder)
    except OSError as e:
        raise ResultError(f"{path}: cannot be written ({e.strerror})") from None
    try:
        with os.fdopen(descriptor, mode, **open_args) as f:
            write(f)
        if existed:
            os.chmod(temporary, os.stat(path).st_mode & 0o7777)
        else:
            os.chmod(temporary, 0o666 & ~current_umask())
        os.replace(temporary, path)
    except BaseException as e:
        try:
            os.remove(temporary)
        except OSError:
            pass
        if not isinstance(e, OSError):
            raise
        kept = "the file as it was is kept" if existed else "no file is written"
        raise ResultError(f"{path}: cannot be written ({e.strerror or e}); {kept}") from None


def current_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask
