# The console view as a screen saver: xscreensaver's settings dialog lists a program from the
# entry in its configuration folder (it runs only those its "programs" list names).
install(FILES ${CMAKE_CURRENT_LIST_DIR}/kelvor-console.xscreensaver.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config
  RENAME kelvor-console.xml)
