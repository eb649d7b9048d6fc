# The live game module; the tick benchmark and the tests link its logic.
add_module_with_impl(gameManager GameManager.cpp)
