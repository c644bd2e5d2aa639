SELECT :a, ':b' FROM X WHERE Y = :a -- :c
