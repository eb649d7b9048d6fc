# The programme module; the parse benchmark and the tests link its logic.
add_module_with_impl(eventsManager EventsManager.cpp)
