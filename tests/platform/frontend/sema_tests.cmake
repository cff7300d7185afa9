# Tests of the front end's second half: loading, resolution, mangling, hashing, the walker and
# the cloner, the analysed dump.
qv_add_test(frontend_sema_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sema_loading_test.cpp ${CMAKE_CURRENT_LIST_DIR}/sema_keys_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/sema_golden_test.cpp ${CMAKE_CURRENT_LIST_DIR}/sema_tools_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/sema_types_test.cpp ${CMAKE_CURRENT_LIST_DIR}/sema_ty_cache_test.cpp
  LIBS quorvel-lsp)
target_compile_definitions(frontend_sema_test PRIVATE QV_SEMA_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/sema")
target_include_directories(frontend_sema_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})

# The analysed dump through the tool, and a failed load.
if(TARGET qvfe-dump)
  add_test(NAME qvfe_dump.sema
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:qvfe-dump> -DDIR=${CMAKE_CURRENT_LIST_DIR}
            -P ${CMAKE_CURRENT_LIST_DIR}/run_sema_dump_tool.cmake)
  set_tests_properties(qvfe_dump.sema PROPERTIES LABELS "unit;e2e")
endif()

# The analysis on several threads against the analysis on one.
qv_add_test(frontend_sema_threads_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sema_threads_test.cpp
  LIBS quorvel-lsp
  LABELS threads)
target_compile_definitions(frontend_sema_threads_test PRIVATE QV_E2E_FIXTURES="${PROJECT_SOURCE_DIR}/tests/e2e")
target_include_directories(frontend_sema_threads_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
