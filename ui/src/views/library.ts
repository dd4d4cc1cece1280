export { useLibraryIndex, type LibrarySource } from "../library";
