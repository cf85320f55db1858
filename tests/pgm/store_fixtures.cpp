// The store fixtures of the database tests, for the transmit-file tests.
#include "db/geometry_fixture.cpp"
#include "db/store_fixture.cpp"
#include "sgm/db/sgm_store.cpp"
