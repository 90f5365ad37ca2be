# Extra link dependencies of halvio_backend_core go here.
