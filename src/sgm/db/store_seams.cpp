// Stand-ins for the services the geometry store calls before their modules
// are built.
