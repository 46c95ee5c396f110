# SQLite is compiled into App from the amalgamation that scripts/fetch-sqlite puts in .deps/sqlite3.
set(VELUMO_SQLITE_DIR ${PROJECT_SOURCE_DIR}/.deps/sqlite3)
if(NOT EXISTS ${VELUMO_SQLITE_DIR}/sqlite3.c)
  message(FATAL_ERROR "SQLite amalgamation missing: run scripts/setup first")
endif()
add_library(velumo_sqlite OBJECT ${VELUMO_SQLITE_DIR}/sqlite3.c)
set_target_properties(velumo_sqlite PROPERTIES POSITION_INDEPENDENT_CODE ON C_VISIBILITY_PRESET hidden)
target_include_directories(velumo_sqlite PUBLIC ${VELUMO_SQLITE_DIR})
target_compile_definitions(velumo_sqlite
  PUBLIC "SQLITE_API=__attribute__((visibility(\"hidden\")))"
  PRIVATE SQLITE_ENABLE_FTS5 SQLITE_THREADSAFE=2 SQLITE_DQS=0 SQLITE_DEFAULT_FOREIGN_KEYS=0
          SQLITE_OMIT_DEPRECATED SQLITE_OMIT_LOAD_EXTENSION)
# Always optimised, without debug information: the largest single source of the build.
target_compile_options(velumo_sqlite PRIVATE -O2 -g0 -w)
