# Installation: after `cmake --install`, `scanimage -L` finds the backend
# with no environment variables.
#  - the backend where Debian's libsane loader looks for backends;
#  - the driver builds and the image library in /usr/local/lib/sane, the
#    backend's first search folder for both;
#  - DeviceList.conf naming each driver build by its vendor and product id;
#  - a dll.d entry naming the backend for libsane's loader.

set(QTX_SANE_BACKEND_DIR "/usr/lib/x86_64-linux-gnu/sane" CACHE PATH
    "Folder in which libsane's loader looks for backends")
set(QTX_LIB_SANE_DIR "/usr/local/lib/sane" CACHE PATH
    "Folder of the driver libraries and the image library (the backend's first search folder)")
set(QTX_SANE_CONF_DIR "/usr/local/etc/sane.d" CACHE PATH
    "Folder of DeviceList.conf (the backend's first choice)")
set(QTX_SANE_DLLD_DIR "/etc/sane.d/dll.d" CACHE PATH
    "Folder of libsane's loader configuration snippets")

install(TARGETS sane-mardosk_qtxseries LIBRARY DESTINATION ${QTX_SANE_BACKEND_DIR} NAMELINK_SKIP)
install(TARGETS qtx-lld-a qtx-lld-b Falk-0.9.2015.415 Gorm-0.9.2015.415 LIBRARY DESTINATION ${QTX_LIB_SANE_DIR})
install(TARGETS Lumenforge LIBRARY DESTINATION ${QTX_LIB_SANE_DIR} NAMELINK_SKIP)

configure_file(${PROJECT_SOURCE_DIR}/cmake/DeviceList.conf.in
               ${PROJECT_BINARY_DIR}/DeviceList.conf @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/DeviceList.conf DESTINATION ${QTX_SANE_CONF_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/cmake/mardosk_qtxseries.dll
        DESTINATION ${QTX_SANE_DLLD_DIR} RENAME mardosk_qtxseries)
