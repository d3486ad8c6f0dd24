# Project-wide target helpers: one static library per source folder, one test
# executable per test folder, shared warnings and precompiled Qt headers.

set(VELMO_PCH_HEADERS
  <QtCore/QByteArray> <QtCore/QString> <QtCore/QStringList> <QtCore/QList>
  <QtCore/QHash> <QtCore/QObject> <QtCore/QVariant> <QtCore/QJsonObject>
  <QtCore/QJsonArray> <QtCore/QJsonDocument> <QtCore/QDateTime> <QtCore/QUuid>
  <memory> <optional> <functional> <variant> <vector>)

# One precompiled header for the whole project: compiling it once per target
# costs more than it saves on two cores.
add_library(velmo_pch OBJECT "${CMAKE_CURRENT_LIST_DIR}/velmo_pch.cpp")
target_link_libraries(velmo_pch PRIVATE Qt6::Core)
target_compile_options(velmo_pch PRIVATE -Wall -Wextra)
target_compile_definitions(velmo_pch PRIVATE QT_NO_KEYWORDS)
target_precompile_headers(velmo_pch PRIVATE ${VELMO_PCH_HEADERS})

function(velmo_apply_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS)
  target_precompile_headers(${target} REUSE_FROM velmo_pch)
endfunction()

# velmo_add_library(NAME SOURCES ... LIBS ...)
function(velmo_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  velmo_apply_defaults(${name})
endfunction()

# velmo_add_test(NAME SOURCES ... LIBS ... [GUI|VIEW] [PROPERTIES ...])
# GUI tests get a QGuiApplication, others a QCoreApplication. VIEW tests are
# GUI tests with the view harness, run on the xcb platform, each test on an X
# server of its own (scripts/own-display.sh) so that no other test takes its
# keyboard focus. PROPERTIES are extra ctest properties of every test
# (RESOURCE_LOCK for a shared daemon).
function(velmo_add_test name)
  cmake_parse_arguments(ARG "GUI;VIEW" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  if(ARG_VIEW)
    set(ARG_GUI TRUE)
    list(APPEND ARG_LIBS velmo_view_support)
    list(APPEND ARG_PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=xcb)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_VIEW)
    set_target_properties(${name} PROPERTIES
      CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/own-display.sh)
  endif()
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE velmo_test_main_gui)
  else()
    target_link_libraries(${name} PRIVATE velmo_test_main)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} velmo_test_support GTest::gtest GTest::gmock)
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  target_compile_definitions(${name} PRIVATE QT_NO_KEYWORDS)
  target_precompile_headers(${name} REUSE_FROM velmo_test_pch)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 ${ARG_PROPERTIES})
endfunction()

function(velmo_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  velmo_apply_defaults(${name})
endfunction()
