# The sync mini-game, loaded by the waiting screen; its tests link its logic.
add_module_with_impl(SyncGame SyncGame.cpp)
