# The program as it ships is what this benchmark measures.
add_dependencies(${name} orlisk)
