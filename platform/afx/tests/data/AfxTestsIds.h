// Ids of the test resource script.
#define IDS_HELLO 100
#define IDS_LONG 101
#define IDS_ESCAPES 102
#define IDS_FORMAT1 103
#define IDS_FORMAT2 104
#define IDS_PRINTF 105
#define IDS_UMLAUT 106
#define IDS_LANGUAGE 200
#define IDS_NEXT (IDS_LANGUAGE + 1)
