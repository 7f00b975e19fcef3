add_dependencies(${name} orlisk)  # the shipped program is read by ShippedProgram.*
