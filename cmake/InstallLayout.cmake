# Where an install puts things, below CMAKE_INSTALL_PREFIX. Debian keeps games
# in games/ and their data in share/games/; the programs the launcher starts
# are private, so they go to libexec/.
set(QR_INSTALL_GAMESDIR games CACHE STRING "Directory of the launcher, below the prefix")
set(QR_INSTALL_DATADIR ${CMAKE_INSTALL_DATAROOTDIR}/games/quaderrollen CACHE STRING
  "Directory of the shipped data files, below the prefix")
set(QR_INSTALL_LIBEXECDIR ${CMAKE_INSTALL_LIBEXECDIR}/quaderrollen CACHE STRING
  "Directory of spiel and setup, below the prefix")

# The launcher finds the data and the programs from its own place, so the
# same build works under any prefix and from an unpacked package.
cmake_path(ABSOLUTE_PATH QR_INSTALL_GAMESDIR BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX} OUTPUT_VARIABLE _qr_games)
cmake_path(ABSOLUTE_PATH QR_INSTALL_DATADIR BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX} OUTPUT_VARIABLE _qr_data)
cmake_path(ABSOLUTE_PATH QR_INSTALL_LIBEXECDIR BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX} OUTPUT_VARIABLE _qr_libexec)
file(RELATIVE_PATH QR_LAUNCHER_TO_DATA ${_qr_games} ${_qr_data})
file(RELATIVE_PATH QR_LAUNCHER_TO_LIBEXEC ${_qr_games} ${_qr_libexec})
