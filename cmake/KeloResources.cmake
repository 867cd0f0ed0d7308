# kelo_resources(<target> <script.rc> [ids.h]): compiles a resource script with kelorc into a
# source of <target> that registers the module's resource tables when it is loaded. The script's
# own folder and the repository top are searched for #include files; the optional ids header is
# read before the script, for scripts that do not include it themselves.
function(kelo_resources target script)
  get_filename_component(script_abs ${script} ABSOLUTE)
  get_filename_component(script_dir ${script_abs} DIRECTORY)
  get_filename_component(script_name ${script_abs} NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_${script_name}_res.cpp)
  set(args -I ${script_dir} -I ${PROJECT_SOURCE_DIR})
  set(deps ${script_abs})
  if(ARGC GREATER 2)
    get_filename_component(header_abs ${ARGV2} ABSOLUTE)
    list(APPEND args --header ${header_abs})
    list(APPEND deps ${header_abs})
  endif()
  add_custom_command(
    OUTPUT ${out}
    COMMAND kelorc ${args} --depfile ${out}.d -o ${out} ${script_abs}
    DEPENDS kelorc ${deps}
    DEPFILE ${out}.d
    COMMENT "Compiling resources ${script_name}.rc"
    VERBATIM)
  # Tables alone, which parse no heavy header: a unity batch gains nothing by them, and their
  # names (kStrings, kTables, ...) are those any source might use.
  set_source_files_properties(${out} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  target_sources(${target} PRIVATE ${out})
endfunction()
