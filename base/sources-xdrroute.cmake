# The XDR channel's operations on the records of data access, the server
# and its schema, which the channel's record calls hand to an XDR channel.
list(APPEND ZEL_SOURCES
  transport/xdr_records_route.cpp
)
list(APPEND ZEL_TESTS
  transport/tests/xdr_records_route_test.cpp
)
