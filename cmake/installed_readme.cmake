# SPDX-License-Identifier: GPL-3.0-or-later
# The README as it is installed beside the documents: its links to the licence and to the
# manual's source point at the copyright file and the installed manual page.
#   cmake -DIN=README.md -DOUT=installed/README.md -DMAN=../../man/man1/vornaby.1.gz -P installed_readme.cmake
file(READ ${IN} text)
string(REPLACE "[LICENSE](LICENSE)" "[copyright](copyright)" text "${text}")
string(REPLACE "](docs/vornaby.1)" "](${MAN})" text "${text}")
file(WRITE ${OUT} "${text}")
