// The schemas use zod's functional API (it keeps the script small), which registers no
// message table of its own: English, as the full API would, for the messages a schema
// does not set itself.
import * as z from "zod/mini";
import { en } from "zod/locales";

z.config(en());
