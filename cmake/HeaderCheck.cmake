# The header check (target halvenmoor-header-check): a header compiles on its
# own, first and alone in a file, with the include paths and definitions of
# the library it belongs to. A batch of the unity build can't tell: there a
# header that forgot an include compiles whenever a file before it in its
# batch brought that include in. The sanitizer stage of CI compiles the
# non-UI libraries file by file, and each file includes its own header first, so
# there the check needs only the headers with no file of their own. CI builds
# the check; no other target includes it.
add_custom_target(halvenmoor-header-check)

# Most of a Qt header's check goes in parsing Qt's own headers: <QWidget>
# alone takes about two seconds. Where precompiled headers pay
# (cmake/Precompile.cmake), the headers that include a Qt
# class deriving from QWidget compile after a precompiled <QWidget>, those
# that include one deriving from QObject after <QObject>, and those that
# include <QString> after <QString>. Each of these is a header the checked
# one reaches through its own include anyway (a class's header includes its
# base's), so what compiles with it compiles without it, and a forgotten
# include is found as before.
set(HALVENMOOR_QT_WIDGET_CLASSES QWidget QAbstractButton QAbstractScrollArea QAbstractSlider QCheckBox
  QComboBox QDialog QFrame QLabel QLineEdit QMainWindow QMenu QMenuBar QMessageBox QPlainTextEdit QProgressBar
  QPushButton QRadioButton QScrollArea QScrollBar QSlider QSpinBox QStackedWidget QTabBar QTabWidget QTextEdit
  QToolButton)
set(HALVENMOOR_QT_OBJECT_CLASSES QObject QAbstractAnimation QAbstractItemModel QAction QApplication
  QCoreApplication QFileSystemWatcher QGraphicsEffect QGraphicsOpacityEffect QGuiApplication QLocalServer
  QLocalSocket QNetworkAccessManager QNetworkReply QProcess QPropertyAnimation QSettings QShortcut
  QSocketNotifier QSystemTrayIcon QThread QTimer QVariantAnimation QBoxLayout QHBoxLayout QVBoxLayout QLayout)

# Which of those a header's check compiles after: QWidget, QObject, QString
# or none.
function(halvenmoor_check_base header result)
  set(base none)
  if(HALVENMOOR_PRECOMPILE)
    file(STRINGS ${header} includes REGEX "^#include <Q[A-Za-z]+>")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include <(Q[A-Za-z]+)>.*" "\\1" class "${line}")
      if(class IN_LIST HALVENMOOR_QT_WIDGET_CLASSES)
        set(base QWidget)
        break()
      elseif(class IN_LIST HALVENMOOR_QT_OBJECT_CLASSES)
        set(base QObject)
      elseif(class STREQUAL "QString" AND base STREQUAL "none")
        set(base QString)
      endif()
    endforeach()
  endif()
  set(${result} ${base} PARENT_SCOPE)
endfunction()

# The headers in `folder` (with RECURSE, in its subfolders too) against
# library `owner`; with WITHOUT_SOURCE only those with no .cpp beside them,
# with EVERY_HEADER all of them.
function(halvenmoor_check_headers owner folder)
  cmake_parse_arguments(PARSE_ARGV 2 CHECK "RECURSE;WITHOUT_SOURCE;EVERY_HEADER" "" "")
  if(NOT TARGET ${owner})
    return()
  endif()
  if(CHECK_RECURSE)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  else()
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  endif()
  set(bases)
  foreach(header IN LISTS headers)
    string(REGEX REPLACE "\\.h$" ".cpp" own ${header})
    if(CHECK_WITHOUT_SOURCE AND EXISTS ${own})
      continue()
    endif()
    file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${header})
    string(MAKE_C_IDENTIFIER ${name} id)
    set(source ${CMAKE_BINARY_DIR}/header-check/${id}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${name}\"\n")
    halvenmoor_check_base(${header} base)
    list(APPEND sources_${base} ${source})
    list(APPEND bases ${base})
  endforeach()
  if(NOT bases)
    return()
  endif()
  list(REMOVE_DUPLICATES bases)
  string(MAKE_C_IDENTIFIER ${folder} id)
  foreach(base IN LISTS bases)
    if(base STREQUAL "none")
      set(check header-check-${id})
    else()
      set(check header-check-${id}-${base})
    endif()
    add_library(${check} OBJECT EXCLUDE_FROM_ALL ${sources_${base}})
    target_link_libraries(${check} PRIVATE ${owner})
    # The objects are thrown away: the check is whether they compile, so no
    # optimising and no debug information.
    set_target_properties(${check} PROPERTIES UNITY_BUILD OFF AUTOMOC OFF)
    target_compile_options(${check} PRIVATE -O0 -g0)
    if(NOT base STREQUAL "none")
      halvenmoor_precompile_headers(${check} <${base}>)
    endif()
    add_dependencies(halvenmoor-header-check ${check})
  endforeach()
endfunction()

# Every folder halvenmoor_library registered, against its library.
function(halvenmoor_check_registered_headers)
  get_property(checks GLOBAL PROPERTY HALVENMOOR_HEADER_CHECKS)
  foreach(check IN LISTS checks)
    string(REPLACE "|" ";" fields "${check}")
    list(GET fields 0 owner)
    list(GET fields 1 folder)
    list(GET fields 2 recurse)
    list(GET fields 3 which)
    halvenmoor_check_headers(${owner} ${folder} ${recurse} ${which})
  endforeach()
endfunction()
